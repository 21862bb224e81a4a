// Shared pieces of the transition families (not for callers of the
// transitions): the common frame, cutting parts to the source and drawing
// one part by the kind's operation.
#pragma once

#include "toveSDK/draw/TransBlt.h"

namespace tove_transition {

// The common frame. Returns true when the call is settled (result in *result);
// false when the family must draw its parts (w, h then hold the source's size).
bool Frame(CPlaneBase* dst, CPlaneBase* src, int x, int y, int phase, TransitionBltKind kind, int* result,
           int* w, int* h);

// The kind's operation for one call; kind is already known to be 0..3.
int DrawOp(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, const RECT* rect,
           const SIZE* size = nullptr);

// One part: skipped when its rectangle is empty or does not lie inside the
// w x h source, so no part reads outside it.
void Part(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int w, int h, int left, int top, int right,
          int bottom, int dx, int dy);

// End of a run of `size` starting at `start`, held to `limit`.
inline int CutEnd(int start, int size, int limit) { return start + (limit < start + size ? limit - start : size); }

}  // namespace tove_transition
