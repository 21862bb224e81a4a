// The pair tables. One row = one (operation, source format, destination
// format) and the routine that draws it; a pair without a row is refused.
// Rows are kept in the order of the formats' codes, source first.
#include "toveSDK/kernels/KernelTable.h"

#include <array>

#include "toveSDK/kernels/AddSub.h"
#include "toveSDK/kernels/AlphaRamp.h"
#include "toveSDK/kernels/Blend.h"
#include "toveSDK/kernels/ConvertCopy.h"
#include "toveSDK/kernels/FillRect.h"
#include "toveSDK/kernels/InPlace.h"
#include "toveSDK/kernels/KeyedCopy.h"

namespace {

// The row's codes come from Src and Dst, but the pixel types the routine runs with come from its
// own signature, through AdaptBlit. The two may differ, which is how borrowing works: the RGB555
// onto RGB555 copy is filed under RGB555 but runs InlineCopy_RGB565. The compiler does not compare
// them, so whoever adds a row must check that the routine's pixel size and arithmetic fit both
// formats. The routine's name is also stored as text.
#define ROW(Op, Src, Dst, Routine) \
  BlitKernelEntry { BlitOp::Op, Src::code, Dst::code, &tove_pixel::AdaptBlit<&Routine>, #Routine }
// Serves every in-place operation, not only the fills. Mask appears twice: AdaptInPlace takes it
// as a template argument and ANDs the caller's value with it before the routine runs, and the row
// keeps a copy as data. For example, Clear of an ARGB8888 plane with 0xFF102030 and mask 0xFFFFFF
// hands 0x00102030 to the fill. Since it is a template argument, the mask must be a compile-time
// constant.
#define FILL(Op, Type, Routine, Mask) \
  InPlaceKernelEntry { InPlaceOp::Op, Type::code, &tove_pixel::AdaptInPlace<&Routine, Mask>, Mask, #Routine }

// A borrowed routine must treat the bytes alike in both formats. AdditiveCopy_RGB888 also serves
// BGR888 because a saturating add does the same to each colour byte, whatever their order. The
// order of rows matters beyond neatness: the first row of an operation and source is the one
// returned for a lookup without a destination. A pair may have a row in one operation and none in
// another: XRGB8888 onto ARGB4565 exists for FromDIB but not for Copy.
const BlitKernelEntry kBlitRows[] = {
    // CFastPlane::Copy. The 16-bit display formats run the planes' own loops.
    ROW(Copy, RGB565, RGB565, InlineCopy_RGB565),
    ROW(Copy, RGB565, RGB555, InlineCopy_RGB565_to_RGB555),
    ROW(Copy, RGB565, RGB888, InlineCopy_RGB565_to_RGB888),
    ROW(Copy, RGB565, BGR888, InlineCopy_RGB565_to_BGR888),
    ROW(Copy, RGB565, XRGB8888, InlineCopy_RGB565_to_XRGB8888),
    ROW(Copy, RGB565, XBGR8888, InlineCopy_RGB565_to_XBGR8888),
    ROW(Copy, RGB565, ARGB4565, InlineCopy_RGB565_to_ARGB4565),
    ROW(Copy, RGB555, PAL8, InlineCopy_RGB555_to_PAL8),
    ROW(Copy, RGB555, RGB565, InlineCopy_RGB555_to_RGB565),
    ROW(Copy, RGB555, RGB555, InlineCopy_RGB565),  // the plain word copy
    ROW(Copy, RGB555, RGB888, InlineCopy_RGB555_to_RGB888),
    ROW(Copy, RGB555, BGR888, ConvertCopy_RGB555_to_BGR888),
    ROW(Copy, RGB555, XRGB8888, ConvertCopy_RGB555_to_XRGB8888),
    ROW(Copy, RGB555, XBGR8888, ConvertCopy_RGB555_to_XBGR8888),
    ROW(Copy, RGB555, ARGB4555, ConvertCopy_RGB555_to_ARGB4555),
    ROW(Copy, RGB888, RGB565, ConvertCopy_RGB888_to_RGB565),
    ROW(Copy, RGB888, RGB555, ConvertCopy_RGB888_to_RGB555),
    ROW(Copy, RGB888, RGB888, ConvertCopy_RGB888),
    ROW(Copy, RGB888, BGR888, ConvertCopy_RGB888_to_BGR888),
    ROW(Copy, RGB888, XRGB8888, ConvertCopy_RGB888_to_XRGB8888),
    ROW(Copy, RGB888, XBGR8888, ConvertCopy_RGB888_to_XBGR8888),
    ROW(Copy, RGB888, ARGB8888, ConvertCopy_RGB888_to_ARGB8888),
    ROW(Copy, BGR888, RGB565, ConvertCopy_BGR888_to_RGB565),
    ROW(Copy, BGR888, RGB555, ConvertCopy_BGR888_to_RGB555),
    ROW(Copy, BGR888, RGB888, ConvertCopy_BGR888_to_RGB888),
    ROW(Copy, BGR888, BGR888, ConvertCopy_BGR888),
    ROW(Copy, BGR888, XRGB8888, ConvertCopy_BGR888_to_XRGB8888),
    ROW(Copy, BGR888, XBGR8888, ConvertCopy_BGR888_to_XBGR8888),
    ROW(Copy, BGR888, ARGB8888, ConvertCopy_BGR888_to_ARGB8888),
    ROW(Copy, BGR888, ABGR8888, ConvertCopy_BGR888_to_ABGR8888),
    ROW(Copy, XRGB8888, RGB565, ConvertCopy_XRGB8888_to_RGB565),
    ROW(Copy, XRGB8888, RGB555, ConvertCopy_XRGB8888_to_RGB555),
    ROW(Copy, XRGB8888, RGB888, ConvertCopy_XRGB8888_to_RGB888),
    ROW(Copy, XRGB8888, BGR888, ConvertCopy_XRGB8888_to_BGR888),
    ROW(Copy, XRGB8888, XRGB8888, ConvertCopy_XRGB8888),
    ROW(Copy, XRGB8888, XBGR8888, ConvertCopy_XRGB8888_to_XBGR8888),
    ROW(Copy, XRGB8888, ARGB8888, ConvertCopy_XRGB8888_to_ARGB8888),
    ROW(Copy, XBGR8888, RGB565, ConvertCopy_XBGR8888_to_RGB565),
    ROW(Copy, XBGR8888, RGB555, ConvertCopy_XBGR8888_to_RGB555),
    ROW(Copy, XBGR8888, RGB888, ConvertCopy_XBGR8888_to_RGB888),
    ROW(Copy, XBGR8888, BGR888, ConvertCopy_XBGR8888_to_BGR888),
    ROW(Copy, XBGR8888, XRGB8888, ConvertCopy_XBGR8888_to_XRGB8888),
    ROW(Copy, XBGR8888, XBGR8888, ConvertCopy_XRGB8888),
    ROW(Copy, XBGR8888, ARGB8888, ConvertCopy_XBGR8888_to_ARGB8888),
    ROW(Copy, XBGR8888, ABGR8888, ConvertCopy_XBGR8888_to_ABGR8888),
    ROW(Copy, ARGB4565, RGB565, ConvertCopy_ARGB4565_to_RGB565),
    ROW(Copy, ARGB4565, RGB555, ConvertCopy_ARGB4565_to_RGB555),
    ROW(Copy, ARGB4565, RGB888, ConvertCopy_ARGB4565_to_RGB888),
    ROW(Copy, ARGB4565, BGR888, ConvertCopy_ARGB4565_to_BGR888),
    ROW(Copy, ARGB4565, XRGB8888, ConvertCopy_ARGB4565_to_XRGB8888),
    ROW(Copy, ARGB4565, XBGR8888, ConvertCopy_ARGB4565_to_XBGR8888),
    ROW(Copy, ARGB4565, ARGB4565, ConvertCopy_ARGB4565),
    ROW(Copy, ARGB4565, ARGB4555, ConvertCopy_ARGB4565_to_ARGB4555),
    ROW(Copy, ARGB4565, ARGB8888, ConvertCopy_ARGB4565_to_ARGB8888),
    ROW(Copy, ARGB4565, ABGR8888, ConvertCopy_ARGB4565_to_ABGR8888),
    ROW(Copy, ARGB4555, RGB565, ConvertCopy_ARGB4555_to_RGB565),
    ROW(Copy, ARGB4555, RGB555, ConvertCopy_ARGB4555_to_RGB555),
    ROW(Copy, ARGB4555, RGB888, ConvertCopy_ARGB4555_to_RGB888),
    ROW(Copy, ARGB4555, BGR888, ConvertCopy_ARGB4555_to_BGR888),
    ROW(Copy, ARGB4555, XRGB8888, ConvertCopy_ARGB4555_to_XRGB8888),
    ROW(Copy, ARGB4555, XBGR8888, ConvertCopy_ARGB4555_to_XBGR8888),
    ROW(Copy, ARGB4555, ARGB4565, ConvertCopy_ARGB4555_to_ARGB4565),
    ROW(Copy, ARGB4555, ARGB4555, ConvertCopy_ARGB4565),
    ROW(Copy, ARGB4555, ARGB8888, ConvertCopy_ARGB4555_to_ARGB8888),
    ROW(Copy, ARGB4555, ABGR8888, ConvertCopy_ARGB4555_to_ABGR8888),
    // Alpha sources onto opaque formats borrow the opaque source's routine.
    ROW(Copy, ARGB8888, RGB565, ConvertCopy_XRGB8888_to_RGB565),
    ROW(Copy, ARGB8888, RGB555, ConvertCopy_XRGB8888_to_RGB555),
    ROW(Copy, ARGB8888, RGB888, ConvertCopy_XRGB8888_to_RGB888),
    ROW(Copy, ARGB8888, BGR888, ConvertCopy_XRGB8888_to_BGR888),
    ROW(Copy, ARGB8888, XRGB8888, ConvertCopy_ARGB8888_to_XRGB8888),
    ROW(Copy, ARGB8888, XBGR8888, ConvertCopy_XRGB8888_to_XBGR8888),
    ROW(Copy, ARGB8888, ARGB4565, ConvertCopy_ARGB8888_to_ARGB4565),
    ROW(Copy, ARGB8888, ARGB4555, ConvertCopy_ARGB8888_to_ARGB4555),
    ROW(Copy, ARGB8888, ARGB8888, ConvertCopy_XRGB8888),
    ROW(Copy, ARGB8888, ABGR8888, ConvertCopy_ARGB8888_to_ABGR8888),
    ROW(Copy, ABGR8888, RGB565, ConvertCopy_XBGR8888_to_RGB565),
    ROW(Copy, ABGR8888, RGB555, ConvertCopy_XBGR8888_to_RGB555),
    ROW(Copy, ABGR8888, RGB888, ConvertCopy_XBGR8888_to_RGB888),
    ROW(Copy, ABGR8888, BGR888, ConvertCopy_XBGR8888_to_BGR888),
    ROW(Copy, ABGR8888, XRGB8888, ConvertCopy_XBGR8888_to_XRGB8888),
    ROW(Copy, ABGR8888, XBGR8888, ConvertCopy_ABGR8888_to_XBGR8888),
    ROW(Copy, ABGR8888, ARGB4565, ConvertCopy_ABGR8888_to_ARGB4565),
    ROW(Copy, ABGR8888, ARGB4555, ConvertCopy_ABGR8888_to_ARGB4555),
    ROW(Copy, ABGR8888, ARGB8888, ConvertCopy_ABGR8888_to_ARGB8888),
    ROW(Copy, ABGR8888, ABGR8888, ConvertCopy_XRGB8888),

    // CFastPlane::CopyKeyed.
    ROW(CopyKeyed, RGB565, RGB565, KeyedCopy_RGB565),
    ROW(CopyKeyed, RGB565, ARGB4565, KeyedCopy_RGB565_to_ARGB4565),
    ROW(CopyKeyed, RGB555, RGB555, KeyedCopy_RGB565),
    ROW(CopyKeyed, RGB555, ARGB4555, KeyedCopy_RGB565_to_ARGB4565),
    ROW(CopyKeyed, RGB888, RGB888, KeyedCopy_RGB888),
    ROW(CopyKeyed, RGB888, ARGB8888, KeyedCopy_RGB888_to_ARGB8888),
    ROW(CopyKeyed, RGB888, ABGR8888, KeyedCopy_RGB888_to_ABGR8888),
    ROW(CopyKeyed, BGR888, BGR888, KeyedCopy_BGR888),
    ROW(CopyKeyed, BGR888, ARGB8888, KeyedCopy_BGR888_to_ARGB8888),
    ROW(CopyKeyed, BGR888, ABGR8888, KeyedCopy_BGR888_to_ABGR8888),
    ROW(CopyKeyed, XRGB8888, XRGB8888, KeyedCopy_XRGB8888),
    ROW(CopyKeyed, XRGB8888, ARGB8888, KeyedCopy_XRGB8888_to_ARGB8888),
    ROW(CopyKeyed, XRGB8888, ABGR8888, KeyedCopy_XRGB8888_to_ABGR8888),
    ROW(CopyKeyed, XBGR8888, XBGR8888, KeyedCopy_XRGB8888),
    ROW(CopyKeyed, XBGR8888, ARGB8888, KeyedCopy_XBGR8888_to_ARGB8888),
    ROW(CopyKeyed, XBGR8888, ABGR8888, KeyedCopy_XBGR8888_to_ABGR8888),
    ROW(CopyKeyed, ARGB4565, RGB565, InlineKeyedCopy_ARGB4565_to_RGB565),
    ROW(CopyKeyed, ARGB4565, ARGB4565, KeyedCopy_ARGB4565),
    ROW(CopyKeyed, ARGB4555, RGB555, InlineKeyedCopy_ARGB4555_to_RGB555),
    ROW(CopyKeyed, ARGB4555, ARGB4555, KeyedCopy_ARGB4565),
    ROW(CopyKeyed, ARGB8888, RGB888, InlineKeyedCopy_ARGB8888_to_RGB888),
    ROW(CopyKeyed, ARGB8888, XRGB8888, InlineKeyedCopy_ARGB8888_to_XRGB8888),
    ROW(CopyKeyed, ARGB8888, ARGB8888, KeyedCopy_ARGB8888),
    ROW(CopyKeyed, ABGR8888, BGR888, InlineKeyedCopy_ABGR8888_to_BGR888),
    ROW(CopyKeyed, ABGR8888, XBGR8888, KeyedCopy_ABGR8888_to_XBGR8888),
    ROW(CopyKeyed, ABGR8888, ABGR8888, KeyedCopy_ARGB8888),

    // CFastPlane::FromDIB: the picture is XRGB8888, or ARGB8888 when it has
    // alpha and the plane is an alpha plane.
    ROW(FromDIB, XRGB8888, RGB565, InlineCopy_XRGB8888_to_RGB565),
    ROW(FromDIB, XRGB8888, RGB555, InlineCopy_XRGB8888_to_RGB555),
    ROW(FromDIB, XRGB8888, RGB888, ConvertCopy_XRGB8888_to_RGB888),
    ROW(FromDIB, XRGB8888, BGR888, ConvertCopy_XRGB8888_to_BGR888),
    ROW(FromDIB, XRGB8888, XRGB8888, ConvertCopy_XRGB8888),  // the picture's alpha lands in the unused byte
    ROW(FromDIB, XRGB8888, XBGR8888, ConvertCopy_XRGB8888_to_XBGR8888),
    ROW(FromDIB, XRGB8888, ARGB4565, ConvertCopy_XRGB8888_to_ARGB4565),
    ROW(FromDIB, XRGB8888, ARGB4555, ConvertCopy_XRGB8888_to_ARGB4555),
    ROW(FromDIB, XRGB8888, ARGB8888, ConvertCopy_XRGB8888_to_ARGB8888),
    ROW(FromDIB, XRGB8888, ABGR8888, ConvertCopy_XRGB8888_to_ABGR8888),
    ROW(FromDIB, ARGB8888, ARGB4565, ConvertCopy_ARGB8888_to_ARGB4565),
    ROW(FromDIB, ARGB8888, ARGB4555, ConvertCopy_ARGB8888_to_ARGB4555),
    ROW(FromDIB, ARGB8888, ARGB8888, ConvertCopy_XRGB8888),
    ROW(FromDIB, ARGB8888, ABGR8888, ConvertCopy_ARGB8888_to_ABGR8888),

    // CFastPlane::ToDIB: the picture is XRGB8888, or ARGB8888 below alpha planes.
    ROW(ToDIB, RGB565, XRGB8888, InlineCopy_RGB565_to_XRGB8888),
    ROW(ToDIB, RGB555, XRGB8888, ConvertCopy_RGB555_to_XRGB8888),
    ROW(ToDIB, RGB888, XRGB8888, ConvertCopy_RGB888_to_XRGB8888),
    ROW(ToDIB, BGR888, XRGB8888, ConvertCopy_BGR888_to_XRGB8888),
    ROW(ToDIB, XRGB8888, XRGB8888, ConvertCopy_XRGB8888),
    ROW(ToDIB, XBGR8888, XRGB8888, ConvertCopy_XBGR8888_to_XRGB8888),
    ROW(ToDIB, ARGB4565, ARGB8888, ConvertCopy_ARGB4565_to_ARGB8888),
    ROW(ToDIB, ARGB4555, ARGB8888, ConvertCopy_ARGB4555_to_ARGB8888),
    ROW(ToDIB, ARGB8888, ARGB8888, ConvertCopy_XRGB8888),
    ROW(ToDIB, ABGR8888, ARGB8888, ConvertCopy_ABGR8888_to_ARGB8888),

    // CFastPlane::BlendRatio: same format, or an alpha source onto the
    // opaque format of its byte order.
    ROW(BlendRatio, RGB565, RGB565, BlendCopyRatio_RGB565),
    ROW(BlendRatio, RGB555, RGB555, BlendCopyRatio_RGB555),
    ROW(BlendRatio, RGB888, RGB888, BlendCopyRatio_RGB888),
    ROW(BlendRatio, BGR888, BGR888, BlendCopyRatio_BGR888),
    ROW(BlendRatio, XRGB8888, XRGB8888, BlendCopyRatio_XRGB8888),
    ROW(BlendRatio, XBGR8888, XBGR8888, BlendCopyRatio_XBGR8888),
    ROW(BlendRatio, ARGB4565, RGB565, InlineBlendRatio_ARGB4565_to_RGB565),
    ROW(BlendRatio, ARGB4565, ARGB4565, BlendCopyRatio_ARGB4565),
    ROW(BlendRatio, ARGB4555, RGB555, InlineBlendRatio_ARGB4555_to_RGB555),
    ROW(BlendRatio, ARGB4555, ARGB4555, BlendCopyRatio_ARGB4555),
    ROW(BlendRatio, ARGB8888, RGB888, AlphaBlendCopyRatio_ARGB8888_to_RGB888),
    ROW(BlendRatio, ARGB8888, XRGB8888, AlphaBlendCopyRatio_ARGB8888_to_XRGB8888),
    ROW(BlendRatio, ARGB8888, ARGB8888, BlendCopyRatio_ARGB8888),
    ROW(BlendRatio, ABGR8888, BGR888, AlphaBlendCopyRatio_ABGR8888_to_BGR888),
    ROW(BlendRatio, ABGR8888, XBGR8888, AlphaBlendCopyRatio_ABGR8888_to_XBGR8888),
    ROW(BlendRatio, ABGR8888, ABGR8888, BlendCopyRatio_ABGR8888),

    // CFastPlane::BlendKeyedRatio.
    ROW(BlendKeyedRatio, RGB565, RGB565, KeyedBlendCopyRatio_RGB565),
    ROW(BlendKeyedRatio, RGB555, RGB555, KeyedBlendCopyRatio_RGB555),
    ROW(BlendKeyedRatio, RGB888, RGB888, KeyedBlendCopyRatio_RGB888),
    ROW(BlendKeyedRatio, BGR888, BGR888, KeyedBlendCopyRatio_BGR888),
    ROW(BlendKeyedRatio, XRGB8888, XRGB8888, KeyedBlendCopyRatio_XRGB8888),
    ROW(BlendKeyedRatio, XBGR8888, XBGR8888, KeyedBlendCopyRatio_XBGR8888),
    ROW(BlendKeyedRatio, ARGB4565, RGB565, InlineKeyedBlendRatio_ARGB4565_to_RGB565),
    ROW(BlendKeyedRatio, ARGB4565, ARGB4565, KeyedBlendCopyRatio_ARGB4565),
    ROW(BlendKeyedRatio, ARGB4555, RGB555, InlineKeyedBlendRatio_ARGB4555_to_RGB555),
    ROW(BlendKeyedRatio, ARGB4555, ARGB4555, KeyedBlendCopyRatio_ARGB4555),
    ROW(BlendKeyedRatio, ARGB8888, RGB888, InlineKeyedBlendRatio_ARGB8888_to_RGB888),
    ROW(BlendKeyedRatio, ARGB8888, XRGB8888, KeyedBlendCopyRatio_ARGB8888_to_XRGB8888),
    ROW(BlendKeyedRatio, ARGB8888, ARGB8888, KeyedBlendCopyRatio_ARGB8888),
    ROW(BlendKeyedRatio, ABGR8888, BGR888, KeyedBlendCopyRatio_ABGR8888_to_BGR888),
    ROW(BlendKeyedRatio, ABGR8888, XBGR8888, KeyedBlendCopyRatio_ABGR8888_to_XBGR8888),
    ROW(BlendKeyedRatio, ABGR8888, ABGR8888, KeyedBlendCopyRatio_ABGR8888),

    // CFastPlane::AlphaBlendPerPixel: an alpha source onto its opaque format only.
    ROW(AlphaBlendPerPixel, ARGB4565, RGB565, InlineAlphaBlend_ARGB4565_to_RGB565),
    ROW(AlphaBlendPerPixel, ARGB4555, RGB555, AlphaBlendCopy_ARGB4555_to_RGB555),
    ROW(AlphaBlendPerPixel, ARGB8888, RGB888, AlphaBlendCopy_ARGB8888_to_RGB888),
    ROW(AlphaBlendPerPixel, ARGB8888, XRGB8888, AlphaBlendCopy_ARGB8888_to_XRGB8888),
    ROW(AlphaBlendPerPixel, ABGR8888, BGR888, AlphaBlendCopy_ABGR8888_to_BGR888),
    ROW(AlphaBlendPerPixel, ABGR8888, XBGR8888, AlphaBlendCopy_ABGR8888_to_XBGR8888),

    // CFastPlane::AlphaBlendRatio: the same pairs, the alpha scaled by the ratio.
    ROW(AlphaBlendRatio, ARGB4565, RGB565, InlineBlendRatio_ARGB4565_to_RGB565),
    ROW(AlphaBlendRatio, ARGB4555, RGB555, AlphaBlendCopyRatio_ARGB4555_to_RGB555),
    ROW(AlphaBlendRatio, ARGB8888, RGB888, AlphaBlendCopyRatio_ARGB8888_to_RGB888),
    ROW(AlphaBlendRatio, ARGB8888, XRGB8888, AlphaBlendCopyRatio_ARGB8888_to_XRGB8888),
    ROW(AlphaBlendRatio, ABGR8888, BGR888, AlphaBlendCopyRatio_ABGR8888_to_BGR888),
    ROW(AlphaBlendRatio, ABGR8888, XBGR8888, AlphaBlendCopyRatio_ABGR8888_to_XBGR8888),

    // CFastPlane::Add and AddKeyed: saturating add; alpha sources onto
    // their opaque format are scaled by their alpha first.
    ROW(Add, RGB565, RGB565, AdditiveCopy_RGB565),
    ROW(Add, RGB555, RGB555, AdditiveCopy_RGB555),
    ROW(Add, RGB888, RGB888, AdditiveCopy_RGB888),
    ROW(Add, BGR888, BGR888, AdditiveCopy_RGB888),
    ROW(Add, XRGB8888, XRGB8888, AdditiveCopy_XRGB8888),
    ROW(Add, XBGR8888, XBGR8888, AdditiveCopy_XRGB8888),
    ROW(Add, ARGB4565, RGB565, InlineAdd_ARGB4565_to_RGB565),
    ROW(Add, ARGB4565, ARGB4565, AdditiveCopy_ARGB4565),
    ROW(Add, ARGB4555, RGB555, InlineAdd_ARGB4555_to_RGB555),
    ROW(Add, ARGB4555, ARGB4555, AdditiveCopy_ARGB4555),
    ROW(Add, ARGB8888, RGB888, AdditiveCopy_ARGB8888_to_RGB888),
    ROW(Add, ARGB8888, XRGB8888, AdditiveCopy_ARGB8888_to_XRGB8888),
    ROW(Add, ARGB8888, ARGB8888, AdditiveCopy_ARGB8888),
    ROW(Add, ABGR8888, BGR888, AdditiveCopy_ABGR8888_to_BGR888),
    ROW(Add, ABGR8888, XBGR8888, AdditiveCopy_ABGR8888_to_XBGR8888),
    ROW(Add, ABGR8888, ABGR8888, AdditiveCopy_ARGB8888),
    ROW(AddKeyed, RGB565, RGB565, KeyedAdditiveCopy_RGB565),
    ROW(AddKeyed, RGB555, RGB555, KeyedAdditiveCopy_RGB555),
    ROW(AddKeyed, RGB888, RGB888, KeyedAdditiveCopy_RGB888),
    ROW(AddKeyed, BGR888, BGR888, KeyedAdditiveCopy_RGB888),
    ROW(AddKeyed, XRGB8888, XRGB8888, KeyedAdditiveCopy_XRGB8888),
    ROW(AddKeyed, XBGR8888, XBGR8888, KeyedAdditiveCopy_XRGB8888),
    ROW(AddKeyed, ARGB4565, RGB565, InlineKeyedAdd_ARGB4565_to_RGB565),
    ROW(AddKeyed, ARGB4565, ARGB4565, KeyedAdditiveCopy_ARGB4565),
    ROW(AddKeyed, ARGB4555, RGB555, InlineKeyedAdd_ARGB4555_to_RGB555),
    ROW(AddKeyed, ARGB4555, ARGB4555, KeyedAdditiveCopy_ARGB4555),
    ROW(AddKeyed, ARGB8888, RGB888, InlineKeyedAdd_ARGB8888_to_RGB888),
    ROW(AddKeyed, ARGB8888, XRGB8888, KeyedAdditiveCopy_ARGB8888_to_XRGB8888),
    ROW(AddKeyed, ARGB8888, ARGB8888, KeyedAdditiveCopy_ARGB8888),
    ROW(AddKeyed, ABGR8888, BGR888, KeyedAdditiveCopy_ABGR8888_to_BGR888),
    ROW(AddKeyed, ABGR8888, XBGR8888, KeyedAdditiveCopy_ABGR8888_to_XBGR8888),
    ROW(AddKeyed, ABGR8888, ABGR8888, KeyedAdditiveCopy_ARGB8888),

    // CFastPlane::Sub and SubKeyed: saturating subtract, the same pairs.
    ROW(Sub, RGB565, RGB565, SubtractiveCopy_RGB565),
    ROW(Sub, RGB555, RGB555, SubtractiveCopy_RGB555),
    ROW(Sub, RGB888, RGB888, SubtractiveCopy_RGB888),
    ROW(Sub, BGR888, BGR888, SubtractiveCopy_RGB888),
    ROW(Sub, XRGB8888, XRGB8888, SubtractiveCopy_XRGB8888),
    ROW(Sub, XBGR8888, XBGR8888, SubtractiveCopy_XBGR8888),
    ROW(Sub, ARGB4565, RGB565, InlineSub_ARGB4565_to_RGB565),
    ROW(Sub, ARGB4565, ARGB4565, SubtractiveCopy_ARGB4565),
    ROW(Sub, ARGB4555, RGB555, InlineSub_ARGB4555_to_RGB555),
    ROW(Sub, ARGB4555, ARGB4555, SubtractiveCopy_ARGB4555),
    ROW(Sub, ARGB8888, RGB888, SubtractiveCopy_ARGB8888_to_RGB888),
    ROW(Sub, ARGB8888, XRGB8888, SubtractiveCopy_ARGB8888_to_XRGB8888),
    ROW(Sub, ARGB8888, ARGB8888, SubtractiveCopy_ARGB8888),
    ROW(Sub, ABGR8888, BGR888, SubtractiveCopy_ABGR8888_to_BGR888),
    ROW(Sub, ABGR8888, XBGR8888, SubtractiveCopy_ABGR8888_to_XBGR8888),
    ROW(Sub, ABGR8888, ABGR8888, SubtractiveCopy_ARGB8888),
    ROW(SubKeyed, RGB565, RGB565, KeyedSubtractiveCopy_RGB565),
    ROW(SubKeyed, RGB555, RGB555, KeyedSubtractiveCopy_RGB555),
    ROW(SubKeyed, RGB888, RGB888, KeyedSubtractiveCopy_RGB888),
    ROW(SubKeyed, BGR888, BGR888, KeyedSubtractiveCopy_RGB888),
    ROW(SubKeyed, XRGB8888, XRGB8888, KeyedSubtractiveCopy_XRGB8888),
    ROW(SubKeyed, XBGR8888, XBGR8888, KeyedSubtractiveCopy_XBGR8888),
    ROW(SubKeyed, ARGB4565, RGB565, InlineKeyedSub_ARGB4565_to_RGB565),
    ROW(SubKeyed, ARGB4565, ARGB4565, KeyedSubtractiveCopy_ARGB4565),
    ROW(SubKeyed, ARGB4555, RGB555, InlineKeyedSub_ARGB4555_to_RGB555),
    ROW(SubKeyed, ARGB4555, ARGB4555, KeyedSubtractiveCopy_ARGB4555),
    ROW(SubKeyed, ARGB8888, RGB888, InlineKeyedSub_ARGB8888_to_RGB888),
    ROW(SubKeyed, ARGB8888, XRGB8888, KeyedSubtractiveCopy_ARGB8888_to_XRGB8888),
    ROW(SubKeyed, ARGB8888, ARGB8888, KeyedSubtractiveCopy_ARGB8888),
    ROW(SubKeyed, ABGR8888, BGR888, KeyedSubtractiveCopy_ABGR8888_to_BGR888),
    ROW(SubKeyed, ABGR8888, XBGR8888, KeyedSubtractiveCopy_ABGR8888_to_XBGR8888),
    ROW(SubKeyed, ABGR8888, ABGR8888, KeyedSubtractiveCopy_ARGB8888),

    // CFastPlane::AddRatio, AddKeyedRatio, SubRatio, SubKeyedRatio: the
    // source scaled by the ratio (then by its alpha onto an opaque format);
    // every pair has a routine of its own.
    ROW(AddRatio, RGB565, RGB565, AdditiveCopyRatio_RGB565),
    ROW(AddRatio, RGB555, RGB555, AdditiveCopyRatio_RGB555),
    ROW(AddRatio, RGB888, RGB888, AdditiveCopyRatio_RGB888),
    ROW(AddRatio, BGR888, BGR888, AdditiveCopyRatio_BGR888),
    ROW(AddRatio, XRGB8888, XRGB8888, AdditiveCopyRatio_XRGB8888),
    ROW(AddRatio, XBGR8888, XBGR8888, AdditiveCopyRatio_XBGR8888),
    ROW(AddRatio, ARGB4565, RGB565, InlineAddRatio_ARGB4565_to_RGB565),
    ROW(AddRatio, ARGB4565, ARGB4565, AdditiveCopyRatio_ARGB4565),
    ROW(AddRatio, ARGB4555, RGB555, InlineAddRatio_ARGB4555_to_RGB555),
    ROW(AddRatio, ARGB4555, ARGB4555, AdditiveCopyRatio_ARGB4555),
    ROW(AddRatio, ARGB8888, RGB888, InlineAddRatio_ARGB8888_to_RGB888),
    ROW(AddRatio, ARGB8888, XRGB8888, AdditiveCopyRatio_ARGB8888_to_XRGB8888),
    ROW(AddRatio, ARGB8888, ARGB8888, AdditiveCopyRatio_ARGB8888),
    ROW(AddRatio, ABGR8888, BGR888, AdditiveCopyRatio_ABGR8888_to_BGR888),
    ROW(AddRatio, ABGR8888, XBGR8888, AdditiveCopyRatio_ABGR8888_to_XBGR8888),
    ROW(AddRatio, ABGR8888, ABGR8888, AdditiveCopyRatio_ABGR8888),
    ROW(AddKeyedRatio, RGB565, RGB565, KeyedAdditiveCopyRatio_RGB565),
    ROW(AddKeyedRatio, RGB555, RGB555, KeyedAdditiveCopyRatio_RGB555),
    ROW(AddKeyedRatio, RGB888, RGB888, KeyedAdditiveCopyRatio_RGB888),
    ROW(AddKeyedRatio, BGR888, BGR888, KeyedAdditiveCopyRatio_BGR888),
    ROW(AddKeyedRatio, XRGB8888, XRGB8888, KeyedAdditiveCopyRatio_XRGB8888),
    ROW(AddKeyedRatio, XBGR8888, XBGR8888, KeyedAdditiveCopyRatio_XBGR8888),
    ROW(AddKeyedRatio, ARGB4565, RGB565, InlineKeyedAddRatio_ARGB4565_to_RGB565),
    ROW(AddKeyedRatio, ARGB4565, ARGB4565, KeyedAdditiveCopyRatio_ARGB4565),
    ROW(AddKeyedRatio, ARGB4555, RGB555, InlineKeyedAddRatio_ARGB4555_to_RGB555),
    ROW(AddKeyedRatio, ARGB4555, ARGB4555, KeyedAdditiveCopyRatio_ARGB4555),
    ROW(AddKeyedRatio, ARGB8888, RGB888, InlineKeyedAddRatio_ARGB8888_to_RGB888),
    ROW(AddKeyedRatio, ARGB8888, XRGB8888, KeyedAdditiveCopyRatio_ARGB8888_to_XRGB8888),
    ROW(AddKeyedRatio, ARGB8888, ARGB8888, KeyedAdditiveCopyRatio_ARGB8888),
    ROW(AddKeyedRatio, ABGR8888, BGR888, KeyedAdditiveCopyRatio_ABGR8888_to_BGR888),
    ROW(AddKeyedRatio, ABGR8888, XBGR8888, KeyedAdditiveCopyRatio_ABGR8888_to_XBGR8888),
    ROW(AddKeyedRatio, ABGR8888, ABGR8888, KeyedAdditiveCopyRatio_ABGR8888),
    ROW(SubRatio, RGB565, RGB565, SubtractiveCopyRatio_RGB565),
    ROW(SubRatio, RGB555, RGB555, SubtractiveCopyRatio_RGB555),
    ROW(SubRatio, RGB888, RGB888, SubtractiveCopyRatio_RGB888),
    ROW(SubRatio, BGR888, BGR888, SubtractiveCopyRatio_BGR888),
    ROW(SubRatio, XRGB8888, XRGB8888, SubtractiveCopyRatio_XRGB8888),
    ROW(SubRatio, XBGR8888, XBGR8888, SubtractiveCopyRatio_XBGR8888),
    ROW(SubRatio, ARGB4565, RGB565, InlineSubRatio_ARGB4565_to_RGB565),
    ROW(SubRatio, ARGB4565, ARGB4565, SubtractiveCopyRatio_ARGB4565),
    ROW(SubRatio, ARGB4555, RGB555, InlineSubRatio_ARGB4555_to_RGB555),
    ROW(SubRatio, ARGB4555, ARGB4555, SubtractiveCopyRatio_ARGB4555),
    ROW(SubRatio, ARGB8888, RGB888, InlineSubRatio_ARGB8888_to_RGB888),
    ROW(SubRatio, ARGB8888, XRGB8888, SubtractiveCopyRatio_ARGB8888_to_XRGB8888),
    ROW(SubRatio, ARGB8888, ARGB8888, SubtractiveCopyRatio_ARGB8888),
    ROW(SubRatio, ABGR8888, BGR888, SubtractiveCopyRatio_ABGR8888_to_BGR888),
    ROW(SubRatio, ABGR8888, XBGR8888, SubtractiveCopyRatio_ABGR8888_to_XBGR8888),
    ROW(SubRatio, ABGR8888, ABGR8888, SubtractiveCopyRatio_ABGR8888),
    ROW(SubKeyedRatio, RGB565, RGB565, KeyedSubtractiveCopyRatio_RGB565),
    ROW(SubKeyedRatio, RGB555, RGB555, KeyedSubtractiveCopyRatio_RGB555),
    ROW(SubKeyedRatio, RGB888, RGB888, KeyedSubtractiveCopyRatio_RGB888),
    ROW(SubKeyedRatio, BGR888, BGR888, KeyedSubtractiveCopyRatio_BGR888),
    ROW(SubKeyedRatio, XRGB8888, XRGB8888, KeyedSubtractiveCopyRatio_XRGB8888),
    ROW(SubKeyedRatio, XBGR8888, XBGR8888, KeyedSubtractiveCopyRatio_XBGR8888),
    ROW(SubKeyedRatio, ARGB4565, RGB565, InlineKeyedSubRatio_ARGB4565_to_RGB565),
    ROW(SubKeyedRatio, ARGB4565, ARGB4565, KeyedSubtractiveCopyRatio_ARGB4565),
    ROW(SubKeyedRatio, ARGB4555, RGB555, InlineKeyedSubRatio_ARGB4555_to_RGB555),
    ROW(SubKeyedRatio, ARGB4555, ARGB4555, KeyedSubtractiveCopyRatio_ARGB4555),
    ROW(SubKeyedRatio, ARGB8888, RGB888, InlineKeyedSubRatio_ARGB8888_to_RGB888),
    ROW(SubKeyedRatio, ARGB8888, XRGB8888, KeyedSubtractiveCopyRatio_ARGB8888_to_XRGB8888),
    ROW(SubKeyedRatio, ARGB8888, ARGB8888, KeyedSubtractiveCopyRatio_ARGB8888),
    ROW(SubKeyedRatio, ABGR8888, BGR888, KeyedSubtractiveCopyRatio_ABGR8888_to_BGR888),
    ROW(SubKeyedRatio, ABGR8888, XBGR8888, KeyedSubtractiveCopyRatio_ABGR8888_to_XBGR8888),
    ROW(SubKeyedRatio, ABGR8888, ABGR8888, KeyedSubtractiveCopyRatio_ABGR8888),

    // CFastPlane::AlphaFromRuleAt: source = the rule plane, destination =
    // the alpha plane. Pairs without a row change nothing (result 0).
    ROW(AlphaFromRule, RGB565, ARGB4565, InlineAlphaFromRamp_RGB565_to_ARGB4565),
    ROW(AlphaFromRule, RGB555, ARGB4555, AlphaFromRamp_RGB555_to_ARGB4555),
    ROW(AlphaFromRule, RGB888, ARGB8888, AlphaFromRamp_RGB888_to_ARGB8888),
    ROW(AlphaFromRule, BGR888, ABGR8888, AlphaFromRamp_BGR888_to_ABGR8888),
    ROW(AlphaFromRule, XRGB8888, ARGB8888, AlphaFromRamp_XRGB8888_to_ARGB8888),
    ROW(AlphaFromRule, XBGR8888, ABGR8888, AlphaFromRamp_XBGR8888_to_ABGR8888),
    ROW(AlphaFromRule, ARGB4565, ARGB4565, AlphaFromRamp_ARGB4565),
    ROW(AlphaFromRule, ARGB4555, ARGB4555, AlphaFromRamp_ARGB4565),
    ROW(AlphaFromRule, ARGB8888, ARGB8888, AlphaFromRamp_XRGB8888_to_ARGB8888),
    ROW(AlphaFromRule, ABGR8888, ABGR8888, AlphaFromRamp_XBGR8888_to_ABGR8888),
};

// The masks carry part of the behaviour. Clear on ARGB4565 keeps 0xFFFF, so the alpha byte in bits
// 16 to 23 is written as 0. Mosaic passes all 32 bits because its value is a signed cell size: -1
// arrives as 0xFFFFFFFF, turns back into -1 and is ignored, whereas a 16-bit mask would make it a
// valid cell of 65535. Negative passes 0, as its operation ignores the value. SubColor gives
// XBGR8888 its own routine because that subtract writes the fourth byte 0.
const InPlaceKernelEntry kInPlaceRows[] = {
    // CFastPlane::Clear: the fill value, cut to what each format keeps
    // (alpha planes are left transparent in the fill colour).
    FILL(Clear, RGB565, InlineFill_RGB565, 0xFFFFu),
    FILL(Clear, RGB555, InlineFill_RGB565, 0xFFFFu),
    FILL(Clear, RGB888, InlineFill_RGB888, 0xFFFFFFu),
    FILL(Clear, BGR888, FillRectPixels_BGR888, 0xFFFFFFu),
    FILL(Clear, XRGB8888, FillRectPixels_XRGB8888, 0xFFFFFFFFu),
    FILL(Clear, XBGR8888, FillRectPixels_XRGB8888, 0xFFFFFFFFu),
    FILL(Clear, ARGB4565, FillRectPixels_ARGB4565, 0xFFFFu),
    FILL(Clear, ARGB4555, FillRectPixels_ARGB4565, 0xFFFFu),
    FILL(Clear, ARGB8888, FillRectPixels_XRGB8888, 0xFFFFFFu),
    FILL(Clear, ABGR8888, FillRectPixels_XRGB8888, 0xFFFFFFu),

    // CFastPlane::Mosaic: the whole cell of every format moves.
    FILL(Mosaic, RGB565, InlineMosaic_RGB565, 0xFFFFFFFFu),
    FILL(Mosaic, RGB555, InlineMosaic_RGB565, 0xFFFFFFFFu),
    FILL(Mosaic, RGB888, InlineMosaic_RGB888, 0xFFFFFFFFu),
    FILL(Mosaic, BGR888, MosaicInPlace_BGR888, 0xFFFFFFFFu),
    FILL(Mosaic, XRGB8888, MosaicInPlace_XRGB8888, 0xFFFFFFFFu),
    FILL(Mosaic, XBGR8888, MosaicInPlace_XRGB8888, 0xFFFFFFFFu),
    FILL(Mosaic, ARGB4565, MosaicInPlace_ARGB4565, 0xFFFFFFFFu),
    FILL(Mosaic, ARGB4555, MosaicInPlace_ARGB4565, 0xFFFFFFFFu),
    FILL(Mosaic, ARGB8888, MosaicInPlace_XRGB8888, 0xFFFFFFFFu),
    FILL(Mosaic, ABGR8888, MosaicInPlace_XRGB8888, 0xFFFFFFFFu),

    // CFastPlane::Negative: colour bits inverted; RGB555 keeps bit 15, the
    // four-byte formats their fourth byte, 4-bit-alpha cells become opaque.
    FILL(Negative, RGB565, InlineNegate_RGB565, 0u),
    FILL(Negative, RGB555, InlineNegate_RGB555, 0u),
    FILL(Negative, RGB888, NegateInPlace_RGB888, 0u),
    FILL(Negative, BGR888, NegateInPlace_RGB888, 0u),
    FILL(Negative, XRGB8888, NegateInPlace_XRGB8888, 0u),
    FILL(Negative, XBGR8888, NegateInPlace_XRGB8888, 0u),
    FILL(Negative, ARGB4565, NegateInPlace_ARGB4565, 0u),
    FILL(Negative, ARGB4555, NegateInPlace_ARGB4565, 0u),
    FILL(Negative, ARGB8888, NegateInPlace_ARGB8888, 0u),
    FILL(Negative, ABGR8888, NegateInPlace_ARGB8888, 0u),

    // CFastPlane::Brightness: the ratio (low 8 bits); alpha planes untouched.
    FILL(Fade, RGB565, InlineFade_RGB565, 0xFFu),
    FILL(Fade, RGB555, InlineFade_RGB555, 0xFFu),
    FILL(Fade, RGB888, FadeInPlace_RGB888, 0xFFu),
    FILL(Fade, BGR888, FadeInPlace_BGR888, 0xFFu),
    FILL(Fade, XRGB8888, FadeInPlace_XRGB8888, 0xFFu),
    FILL(Fade, XBGR8888, FadeInPlace_XBGR8888, 0xFFu),

    // CFastPlane::AddColor and SubColor: the constant in the plane's layout
    // (16-bit: one pixel; RGB555 without bit 15); alpha planes untouched.
    FILL(AddColor, RGB565, InlineAddColor_RGB565, 0xFFFFu),
    FILL(AddColor, RGB555, SaturateAddConstant_RGB555, 0x7FFFu),
    FILL(AddColor, RGB888, SaturateAddConstant_RGB888, 0xFFFFFFu),
    FILL(AddColor, BGR888, SaturateAddConstant_RGB888, 0xFFFFFFu),
    FILL(AddColor, XRGB8888, SaturateAddConstant_XRGB8888, 0xFFFFFFFFu),
    FILL(AddColor, XBGR8888, SaturateAddConstant_XRGB8888, 0xFFFFFFFFu),
    FILL(SubColor, RGB565, InlineSubColor_RGB565, 0xFFFFu),
    FILL(SubColor, RGB555, SaturateSubConstant_RGB555, 0x7FFFu),
    FILL(SubColor, RGB888, SaturateSubConstant_RGB888, 0xFFFFFFu),
    FILL(SubColor, BGR888, SaturateSubConstant_RGB888, 0xFFFFFFu),
    FILL(SubColor, XRGB8888, SaturateSubConstant_XRGB8888, 0xFFFFFFFFu),
    FILL(SubColor, XBGR8888, SaturateSubConstant_XBGR8888, 0xFFFFFFFFu),
};

#undef ROW
#undef FILL

// This is the size of every format dimension below, and the lookup functions check their arguments
// against it. The Index constructor does not check the rows, so a new format with code 16 or
// higher needs a larger value here first; otherwise its row would be stored outside the arrays.
constexpr int kCodes = 16;  // SurfaceType codes 0..15 index the lookups

// Direct lookup tables built once from the two row lists, so that finding a routine costs an array
// access rather than a search through the rows. The entries point into the static row arrays and
// own nothing. A null entry means that no row exists, and the lookup functions hand that null
// straight to their caller.
struct Index {
  // Indexed by operation, source code and destination code, in that order. Most slots have no row,
  // and the empty initialiser is what makes them null; without it a missing pair would yield a
  // garbage pointer instead of a refusal.
  const BlitKernelEntry* blit[static_cast<int>(BlitOp::Count)][kCodes][kCodes] = {};
  // Holds one representative row for each operation and source, for callers that do not name a
  // destination. A null here means that the operation has no row for that source at all. For
  // example, Add from PAL8 is null, while FromDIB from ARGB8888 holds the row onto ARGB4565, the
  // first one listed for it.
  const BlitKernelEntry* bySource[static_cast<int>(BlitOp::Count)][kCodes] = {};
  // In-place effects work on a single plane, so one format code is enough. The slots of Fade,
  // AddColor and SubColor stay null for the four alpha formats, which is how those planes are left
  // out of the effects.
  const InPlaceKernelEntry* inPlace[static_cast<int>(InPlaceOp::Count)][kCodes] = {};
  // Fills the tables from the rows, after the member initialisers have set every slot to null. The
  // codes and operations in the rows are used as indices without a check, so each operation must
  // have a value below Count and each format a code below kCodes.
  Index() {
    // The loop variable has to be a reference. The addresses stored below must be those of the
    // array elements, which live as long as the program; with a copy, every slot would point at a
    // loop variable that is gone after the iteration.
    for (const auto& r : kBlitRows) {
      // A plain assignment, so if the same operation, source and destination were listed twice,
      // the later row would silently win. Nothing reports the duplicate, and the earlier row would
      // still appear in the list that BlitKernelRows returns.
      blit[static_cast<int>(r.op)][r.src][r.dst] = &r;
      // Here the first row wins, the opposite of the line above, so the order of kBlitRows decides
      // the result. For Copy from RGB555 the first row is the one onto PAL8, and that is what
      // stays, not the same-format row. Moving rows within a source's group changes what a lookup
      // without a destination returns.
      if (bySource[static_cast<int>(r.op)][r.src] == nullptr) bySource[static_cast<int>(r.op)][r.src] = &r;
    }
    // The same rules as for the pairs: the reference keeps the stored address valid, and a second
    // row for the same operation and format would replace the first. There is no table by source
    // here, as an in-place row has only one format.
    for (const auto& r : kInPlaceRows) inPlace[static_cast<int>(r.op)][r.type] = &r;
  }
};

// Gives both lookup functions the one shared index. It is handed out as const, so nothing can
// alter the tables after they are built.
const Index& TheIndex() {
  // Built on the first lookup rather than at program start. The language guarantees that the
  // constructor runs once even if two threads make the first lookup together, and later calls only
  // read. The row pointers taken from it stay valid, because they refer to the row arrays and not
  // to the index.
  static const Index index;
  return index;
}

// True for ten codes, 3 to 8 and 10 to 13. Every other value gives false, including 9 and negative
// numbers. Only NoRowResult asks this; the lookups do not, so PAL8 can still be the destination of
// a Copy row although it counts here as having no pixel format. A new pixel format must be added
// to these ranges, or its missing pairs would be reported as nothing to draw instead of as
// refused.
bool HasPixelFormat(int code) { return (code >= 3 && code <= 8) || (code >= 10 && code <= 13); }

}  // namespace

// Finds the row for a pair, or null when there is none or an argument is out of range. A
// destination of -1 asks for the first row of that operation and source, whatever its destination.
// The function gives no reason for a null; NoRowResult turns the same three arguments into a
// result code. The returned row is static and must not be freed.
const BlitKernelEntry* FindBlitKernel(BlitOp op, int src, int dst) {
  const int o = static_cast<int>(op);
  // The operation is compared as a plain number, so a value cast from outside the enumeration is
  // caught, and so is Count itself, which is the size of the table and not an operation. The
  // checks must come before any access, since the arrays have no bounds of their own.
  if (o < 0 || o >= static_cast<int>(BlitOp::Count) || src < 0 || src >= kCodes) return nullptr;
  // This must stand before the range check on dst, which would otherwise refuse -1 as a negative
  // code. The source is already checked at this point. With Copy and RGB565 it returns the RGB565
  // onto RGB565 row, the first in the list.
  if (dst == -1) return TheIndex().bySource[o][src];
  // Only -1 has a special meaning; -2 or 16 is simply out of range and gives null. Codes up to 15
  // pass even when no format uses them, and then find an empty slot.
  if (dst < 0 || dst >= kCodes) return nullptr;
  // Null when the pair has no row. Direction matters: AlphaBlendPerPixel has a row from ARGB8888
  // onto XRGB8888, but the reverse slot is empty.
  return TheIndex().blit[o][src][dst];
}

// The counterpart for effects on one plane. There is no special value here: a type of -1 is out of
// range and gives null. It has no companion such as NoRowResult, so the meaning of a missing row
// is left to the caller.
const InPlaceKernelEntry* FindInPlaceKernel(InPlaceOp op, int type) {
  const int o = static_cast<int>(op);
  // The same guard as for pairs, but against the Count of the in-place operations. The two
  // enumerations are numbered separately, so neither limit can stand in for the other.
  if (o < 0 || o >= static_cast<int>(InPlaceOp::Count) || type < 0 || type >= kCodes) return nullptr;
  // Null means that the effect has no routine for this format. Clear, Mosaic and Negative have
  // rows for all ten pixel formats, so a null for one of those points to a code without a pixel
  // format.
  return TheIndex().inPlace[o][type];
}

// Chooses the result for a pair that FindBlitKernel did not find: 2 when the pair is refused, 0
// when drawing nothing is acceptable. The value 1 is not used here because the copy routines
// return it when clipping leaves nothing. The function does not check whether a row exists, so its
// answer means something only after a failed lookup; for a pair that has a row it may still return
// 2.
int NoRowResult(BlitOp op, int src, int dst) {
  switch (op) {
    // Only the source decides here; the destination is not looked at. A source code of 0 gives 0
    // whatever the destination, while code 3 gives 2. The operations below differ, as they compare
    // both codes.
    case BlitOp::Copy:
      // A source without a pixel format (PAL8 included) draws nothing.
      return HasPixelFormat(src) ? 2 : 0;
    // These operations share one rule. The ten pixel formats in the table each have a same-format
    // row for every one of them, so after a failed lookup equal codes mean a format without pixel
    // loops. Codes 2 and 2 give 0, whereas 2 and 3 give 2, and so do 3 and 10. Unlike Copy, a
    // source without a pixel format is thus refused when the destination differs.
    case BlitOp::CopyKeyed:
    case BlitOp::BlendRatio:
    case BlitOp::BlendKeyedRatio:
    case BlitOp::Add:
    case BlitOp::AddKeyed:
    case BlitOp::Sub:
    case BlitOp::SubKeyed:
    case BlitOp::AddRatio:
    case BlitOp::AddKeyedRatio:
    case BlitOp::SubRatio:
    case BlitOp::SubKeyedRatio:
      // Equal codes without a loop (PAL8 onto PAL8 ...) draw nothing.
      return (src == dst && !HasPixelFormat(src)) ? 0 : 2;
    // The codes play no part in the answer: RGB565 onto ARGB8888 has no row and gives 0, just as
    // two meaningless codes would. A caller that needs to know whether the alpha was really
    // written has to look at the lookup, not at this value.
    case BlitOp::AlphaFromRule:
      // Alpha from a rule plane: a pair without a routine changes nothing.
      return 0;
    // Stricter than the group above, where equal codes without a pixel format give 0: here PAL8
    // onto PAL8 gives 2. Two planes of the same alpha format are refused as well, although
    // BlendRatio has rows for them.
    case BlitOp::AlphaBlendPerPixel:
    case BlitOp::AlphaBlendRatio:
      // Only an alpha source onto its opaque format: equal codes included, refused.
      return 2;
    // FromDIB and ToDIB have rows but no case of their own, so their missing pairs end here with
    // 0. An operation added later would also land here and quietly report 0. If its missing pairs
    // should be refused, give it a case above, because with a default present compilers usually do
    // not warn about an enumerator that was left out.
    default:
      return 0;
  }
}

// Gives access to the whole list for callers that want to go through every pair. The rows come in
// table order, including any duplicate that the index would hide. The count is written without a
// check, so the pointer must not be null. The size is taken from the array itself and follows when
// rows are added or removed. This does not build the index.
const BlitKernelEntry* BlitKernelRows(int* count) {
  *count = static_cast<int>(std::size(kBlitRows));
  // The array turns into a pointer to its first row here and loses its length, which is why the
  // count has to be handed back separately. The rows are constant and live as long as the program.
  return kBlitRows;
}

// The same for the in-place rows, with the same demand for a valid count pointer. Each row also
// carries its mask, so a caller can see which bits of a value reach the routine without running
// it.
const InPlaceKernelEntry* InPlaceKernelRows(int* count) {
  *count = static_cast<int>(std::size(kInPlaceRows));
  // Valid indices run from 0 to the count minus one; there is no closing empty row to stop at. The
  // pointer refers to the same elements that FindInPlaceKernel returns, so rows from both can be
  // compared by address.
  return kInPlaceRows;
}
