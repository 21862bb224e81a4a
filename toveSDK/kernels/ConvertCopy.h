// Format-converting copy: a clipped, optionally stretched rectangle of one
// picture into another, every pixel converted from the source's format into
// the destination's (rules in PixelFormats.h). A routine is named after the
// pair it was made for; pairs that do the same work borrow it (see the
// tables in KernelTable.cpp). Result 0, or 1 when nothing was left after
// clipping.
#pragma once

#include "toveSDK/kernels/KernelAdapt.h"
#include "toveSDK/kernels/PixelFormats.h"
#include "toveSDK/kernels/PixelOps.h"

// X(name, source type, destination type, per-pixel operation)
#define TOVE_CONVERT_COPY_ROUTINES(X)                                                                  \
  X(ConvertCopy_RGB555_to_BGR888, RGB555, BGR888, tove_pixel::Convert<RGB555, BGR888>)                  \
  X(ConvertCopy_RGB555_to_XRGB8888, RGB555, XRGB8888, tove_pixel::Convert<RGB555, XRGB8888>)            \
  X(ConvertCopy_RGB555_to_XBGR8888, RGB555, XBGR8888, tove_pixel::Convert<RGB555, XBGR8888>)            \
  X(ConvertCopy_RGB555_to_ARGB4555, RGB555, ARGB4555, tove_pixel::WordOpaqueCell)                       \
  X(ConvertCopy_RGB888_to_RGB565, RGB888, RGB565, tove_pixel::Convert<RGB888, RGB565>)                  \
  X(ConvertCopy_RGB888_to_RGB555, RGB888, RGB555, tove_pixel::Convert<RGB888, RGB555>)                  \
  X(ConvertCopy_RGB888, RGB888, RGB888, tove_pixel::Straight<RGB888>)                                   \
  X(ConvertCopy_RGB888_to_BGR888, RGB888, BGR888, tove_pixel::Convert<RGB888, BGR888>)                  \
  X(ConvertCopy_RGB888_to_XRGB8888, RGB888, XRGB8888, tove_pixel::Convert<RGB888, XRGB8888>)            \
  X(ConvertCopy_RGB888_to_XBGR8888, RGB888, XBGR8888, tove_pixel::Convert<RGB888, XBGR8888>)            \
  X(ConvertCopy_RGB888_to_ARGB8888, RGB888, ARGB8888, tove_pixel::Convert<RGB888, ARGB8888>)            \
  X(ConvertCopy_BGR888_to_RGB565, BGR888, RGB565, tove_pixel::Convert<BGR888, RGB565>)                  \
  X(ConvertCopy_BGR888_to_RGB555, BGR888, RGB555, tove_pixel::Convert<BGR888, RGB555>)                  \
  X(ConvertCopy_BGR888_to_RGB888, BGR888, RGB888, tove_pixel::Convert<BGR888, RGB888>)                  \
  X(ConvertCopy_BGR888, BGR888, BGR888, tove_pixel::Straight<BGR888>)                                   \
  X(ConvertCopy_BGR888_to_XRGB8888, BGR888, XRGB8888, tove_pixel::Convert<BGR888, XRGB8888>)            \
  X(ConvertCopy_BGR888_to_XBGR8888, BGR888, XBGR8888, tove_pixel::Convert<BGR888, XBGR8888>)            \
  X(ConvertCopy_BGR888_to_ARGB8888, BGR888, ARGB8888, tove_pixel::Convert<BGR888, ARGB8888>)            \
  X(ConvertCopy_BGR888_to_ABGR8888, BGR888, ABGR8888, tove_pixel::Convert<BGR888, ABGR8888>)            \
  X(ConvertCopy_XRGB8888_to_RGB565, XRGB8888, RGB565, tove_pixel::Convert<XRGB8888, RGB565>)            \
  X(ConvertCopy_XRGB8888_to_RGB555, XRGB8888, RGB555, tove_pixel::Convert<XRGB8888, RGB555>)            \
  X(ConvertCopy_XRGB8888_to_RGB888, XRGB8888, RGB888, tove_pixel::Convert<XRGB8888, RGB888>)            \
  X(ConvertCopy_XRGB8888_to_BGR888, XRGB8888, BGR888, tove_pixel::Convert<XRGB8888, BGR888>)            \
  X(ConvertCopy_XRGB8888, XRGB8888, XRGB8888, tove_pixel::Straight<XRGB8888>)                           \
  X(ConvertCopy_XRGB8888_to_XBGR8888, XRGB8888, XBGR8888, tove_pixel::Convert<XRGB8888, XBGR8888>)      \
  X(ConvertCopy_XRGB8888_to_ARGB4565, XRGB8888, ARGB4565, tove_pixel::Convert<XRGB8888, ARGB4565>)      \
  X(ConvertCopy_XRGB8888_to_ARGB4555, XRGB8888, ARGB4555, tove_pixel::Convert<XRGB8888, ARGB4555>)      \
  X(ConvertCopy_XRGB8888_to_ARGB8888, XRGB8888, ARGB8888, tove_pixel::Convert<XRGB8888, ARGB8888>)      \
  X(ConvertCopy_XRGB8888_to_ABGR8888, XRGB8888, ABGR8888, tove_pixel::Convert<XRGB8888, ABGR8888>)      \
  X(ConvertCopy_XBGR8888_to_RGB565, XBGR8888, RGB565, tove_pixel::Convert<XBGR8888, RGB565>)            \
  X(ConvertCopy_XBGR8888_to_RGB555, XBGR8888, RGB555, tove_pixel::Convert<XBGR8888, RGB555>)            \
  X(ConvertCopy_XBGR8888_to_RGB888, XBGR8888, RGB888, tove_pixel::Convert<XBGR8888, RGB888>)            \
  X(ConvertCopy_XBGR8888_to_BGR888, XBGR8888, BGR888, tove_pixel::Convert<XBGR8888, BGR888>)            \
  X(ConvertCopy_XBGR8888_to_XRGB8888, XBGR8888, XRGB8888, tove_pixel::Convert<XBGR8888, XRGB8888>)      \
  X(ConvertCopy_XBGR8888_to_ARGB8888, XBGR8888, ARGB8888, tove_pixel::Convert<XBGR8888, ARGB8888>)      \
  X(ConvertCopy_XBGR8888_to_ABGR8888, XBGR8888, ABGR8888, tove_pixel::Convert<XBGR8888, ABGR8888>)      \
  X(ConvertCopy_ARGB4565_to_RGB565, ARGB4565, RGB565, tove_pixel::Convert<ARGB4565, RGB565>)            \
  X(ConvertCopy_ARGB4565_to_RGB555, ARGB4565, RGB555, tove_pixel::Convert<ARGB4565, RGB555>)            \
  X(ConvertCopy_ARGB4565_to_RGB888, ARGB4565, RGB888, tove_pixel::Convert<ARGB4565, RGB888>)            \
  X(ConvertCopy_ARGB4565_to_BGR888, ARGB4565, BGR888, tove_pixel::Convert<ARGB4565, BGR888>)            \
  X(ConvertCopy_ARGB4565_to_XRGB8888, ARGB4565, XRGB8888, tove_pixel::Convert<ARGB4565, XRGB8888>)      \
  X(ConvertCopy_ARGB4565_to_XBGR8888, ARGB4565, XBGR8888, tove_pixel::Convert<ARGB4565, XBGR8888>)      \
  X(ConvertCopy_ARGB4565, ARGB4565, ARGB4565, tove_pixel::Straight<ARGB4565>)                           \
  X(ConvertCopy_ARGB4565_to_ARGB4555, ARGB4565, ARGB4555, tove_pixel::Convert<ARGB4565, ARGB4555>)      \
  X(ConvertCopy_ARGB4565_to_ARGB8888, ARGB4565, ARGB8888, tove_pixel::Convert<ARGB4565, ARGB8888>)      \
  X(ConvertCopy_ARGB4565_to_ABGR8888, ARGB4565, ABGR8888, tove_pixel::Convert<ARGB4565, ABGR8888>)      \
  X(ConvertCopy_ARGB4555_to_RGB565, ARGB4555, RGB565, tove_pixel::Convert<ARGB4555, RGB565>)            \
  X(ConvertCopy_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::Convert<ARGB4555, RGB555>)            \
  X(ConvertCopy_ARGB4555_to_RGB888, ARGB4555, RGB888, tove_pixel::Convert<ARGB4555, RGB888>)            \
  X(ConvertCopy_ARGB4555_to_BGR888, ARGB4555, BGR888, tove_pixel::Convert<ARGB4555, BGR888>)            \
  X(ConvertCopy_ARGB4555_to_XRGB8888, ARGB4555, XRGB8888, tove_pixel::Convert<ARGB4555, XRGB8888>)      \
  X(ConvertCopy_ARGB4555_to_XBGR8888, ARGB4555, XBGR8888, tove_pixel::Convert<ARGB4555, XBGR8888>)      \
  X(ConvertCopy_ARGB4555_to_ARGB4565, ARGB4555, ARGB4565, tove_pixel::Convert<ARGB4555, ARGB4565>)      \
  X(ConvertCopy_ARGB4555_to_ARGB8888, ARGB4555, ARGB8888, tove_pixel::Convert<ARGB4555, ARGB8888>)      \
  X(ConvertCopy_ARGB4555_to_ABGR8888, ARGB4555, ABGR8888, tove_pixel::Convert<ARGB4555, ABGR8888>)      \
  X(ConvertCopy_ARGB8888_to_XRGB8888, ARGB8888, XRGB8888, tove_pixel::Convert<ARGB8888, XRGB8888>)      \
  X(ConvertCopy_ARGB8888_to_ARGB4565, ARGB8888, ARGB4565, tove_pixel::Convert<ARGB8888, ARGB4565>)      \
  X(ConvertCopy_ARGB8888_to_ARGB4555, ARGB8888, ARGB4555, tove_pixel::Convert<ARGB8888, ARGB4555>)      \
  X(ConvertCopy_ARGB8888_to_ABGR8888, ARGB8888, ABGR8888, tove_pixel::Convert<ARGB8888, ABGR8888>)      \
  X(ConvertCopy_ABGR8888_to_XBGR8888, ABGR8888, XBGR8888, tove_pixel::Convert<ABGR8888, XBGR8888>)      \
  X(ConvertCopy_ABGR8888_to_ARGB4565, ABGR8888, ARGB4565, tove_pixel::Convert<ABGR8888, ARGB4565>)      \
  X(ConvertCopy_ABGR8888_to_ARGB4555, ABGR8888, ARGB4555, tove_pixel::Convert<ABGR8888, ARGB4555>)      \
  X(ConvertCopy_ABGR8888_to_ARGB8888, ABGR8888, ARGB8888, tove_pixel::Convert<ABGR8888, ARGB8888>)

// The planes' own 16-bit loops and picture transfers: the same walk with
// the per-pixel converters below.
#define TOVE_INLINE_COPY_ROUTINES(X)                                                                   \
  X(InlineCopy_RGB565, RGB565, RGB565, tove_pixel::Straight<RGB565>)                                    \
  X(InlineCopy_RGB565_to_RGB555, RGB565, RGB555, tove_pixel::PixelFunction<ConvertPixel_RGB565_to_RGB555>) \
  X(InlineCopy_RGB565_to_RGB888, RGB565, RGB888, tove_pixel::PixelFunction<ConvertPixel_RGB565_to_RGB888>) \
  X(InlineCopy_RGB565_to_BGR888, RGB565, BGR888, tove_pixel::PixelFunction<ConvertPixel_RGB565_to_BGR888>) \
  X(InlineCopy_RGB565_to_XRGB8888, RGB565, XRGB8888, tove_pixel::PixelFunction<ConvertPixel_RGB565_to_XRGB8888>) \
  X(InlineCopy_RGB565_to_XBGR8888, RGB565, XBGR8888, tove_pixel::PixelFunction<ConvertPixel_RGB565_to_XBGR8888>) \
  X(InlineCopy_RGB565_to_ARGB4565, RGB565, ARGB4565, tove_pixel::WordOpaqueCell)                       \
  X(InlineCopy_RGB555_to_PAL8, RGB555, PAL8, tove_pixel::PaletteIndex)                                 \
  X(InlineCopy_RGB555_to_RGB565, RGB555, RGB565, tove_pixel::PixelFunction<ConvertPixel_RGB555_to_RGB565>) \
  X(InlineCopy_RGB555_to_RGB888, RGB555, RGB888, tove_pixel::PixelFunction<ConvertPixel_RGB555_to_RGB888>) \
  X(InlineCopy_XRGB8888_to_RGB565, XRGB8888, RGB565, tove_pixel::PixelFunction<ConvertPixel_XRGB8888_to_RGB565>) \
  X(InlineCopy_XRGB8888_to_RGB555, XRGB8888, RGB555, tove_pixel::PixelFunction<ConvertPixel_XRGB8888_to_RGB555>)

// Per-pixel converters of the planes' own loops: (destination pixel, source pixel).
inline void ConvertPixel_RGB565_to_RGB555(BYTE* d, const BYTE* s) { tove_pixel::Convert<RGB565, RGB555>{}(d, s); }
// This wraps the stateless Convert operation in a plain function, so that PixelFunction can take
// it as a template argument in the list above. The list may name it before it is defined, because
// a macro's text is looked up only where it is expanded. It must still be defined before
// CopyKernels.cpp expands the list into routines. It is inline because both CopyKernels.cpp and
// KernelTable.cpp include this header.
inline void ConvertPixel_RGB565_to_RGB888(BYTE* d, const BYTE* s) { tove_pixel::Convert<RGB565, RGB888>{}(d, s); }
// The destination pointer comes first, as in memcpy. Both parameters are BYTE pointers, so a call
// from a non-const source with the two swapped would compile and write into the source picture.
// The pixel types are not visible in the signature either: only the list entry ties this function
// to RGB565 and BGR888.
inline void ConvertPixel_RGB565_to_BGR888(BYTE* d, const BYTE* s) { tove_pixel::Convert<RGB565, BGR888>{}(d, s); }
// Two table rows reach this function through InlineCopy_RGB565_to_XRGB8888: the plain Copy onto an
// XRGB8888 plane and ToDIB from an RGB565 plane. A change here therefore alters both the plane
// copy and the exported picture.
inline void ConvertPixel_RGB565_to_XRGB8888(BYTE* d, const BYTE* s) { tove_pixel::Convert<RGB565, XRGB8888>{}(d, s); }
// The function keeps no state between pixels, so the result depends on the source pixel alone, not
// on the order in which the walk visits the rectangle. It is used for Copy only, since ToDIB has
// no row with an XBGR8888 picture.
inline void ConvertPixel_RGB565_to_XBGR8888(BYTE* d, const BYTE* s) { tove_pixel::Convert<RGB565, XBGR8888>{}(d, s); }
// Both formats are 16-bit words, but green has five bits in one and six in the other, so the
// fields do not line up. The plain word copy that the table borrows for RGB555 onto RGB555 would
// give wrong colours here.
inline void ConvertPixel_RGB555_to_RGB565(BYTE* d, const BYTE* s) { tove_pixel::Convert<RGB555, RGB565>{}(d, s); }
// Of the RGB555 copies onto byte formats, this is the one that goes through a named converter.
// Those onto BGR888, XRGB8888 and XBGR8888 name Convert directly in the first list. A change made
// only here would make RGB888 differ from those three.
inline void ConvertPixel_RGB555_to_RGB888(BYTE* d, const BYTE* s) { tove_pixel::Convert<RGB555, RGB888>{}(d, s); }
// This is used by FromDIB, while Copy for the same pair runs ConvertCopy_XRGB8888_to_RGB565. Both
// end in the same Convert instance, so they give equal pixels. Changing Convert moves both
// together; changing this function moves only the picture load.
inline void ConvertPixel_XRGB8888_to_RGB565(BYTE* d, const BYTE* s) { tove_pixel::Convert<XRGB8888, RGB565>{}(d, s); }
// Like the RGB565 version, this serves FromDIB alone, and Copy has its own routine with the same
// conversion. Keep the two in agreement, or a picture loaded into an RGB555 plane will differ from
// the same pixels copied from an XRGB8888 plane.
inline void ConvertPixel_XRGB8888_to_RGB555(BYTE* d, const BYTE* s) { tove_pixel::Convert<XRGB8888, RGB555>{}(d, s); }

// Cuts a list entry down to what a declaration needs: the name, the two format types and the fixed
// argument type ConvertArg. The operation falls into the dots and is dropped. It has to be
// variadic because angle brackets do not protect commas from the preprocessor: Convert<RGB555,
// BGR888> arrives as two macro arguments, so a fixed fourth parameter would not accept it.
#define TOVE_DECLARE_CONVERT(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, ConvertArg)
// Each entry becomes one function declaration, with the formats as unnamed tag parameters from
// which AdaptBlit later reads the types. The default null rectangles are given here and not in the
// definitions, since C++ forbids repeating a default argument. CopyKernels.cpp expands the same
// lists into the bodies, so a new entry is declared and defined in one step. It still needs a row
// in KernelTable.cpp before a lookup can find it.
TOVE_CONVERT_COPY_ROUTINES(TOVE_DECLARE_CONVERT)
TOVE_INLINE_COPY_ROUTINES(TOVE_DECLARE_CONVERT)
#undef TOVE_DECLARE_CONVERT
