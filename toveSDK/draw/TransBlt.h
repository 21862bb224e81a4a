// Transition blits: each draws a source picture onto a destination plane
// only in part, as far as a phase 0..256 says, so that calling it once a
// frame with a rising phase brings the picture in with an effect.
//
// Common frame of every transition:
//   phase <= 0                 nothing drawn, 0
//   kind outside 0..3          nothing drawn, 0 (kind compared unsigned)
//   phase >= 256               the whole source at (x, y) by the kind's
//                              operation; that operation's result
//   otherwise                  the family's parts, 0
// A null destination or source draws nothing and gives -1.
#pragma once

#include "platform/core/wintypes.h"
#include "toveSDK/draw/PlaneBase.h"

// The plane operation that draws every part of a transition.
enum TransitionBltKind : int {
  TransitionKindCopy = 0,        // CPlaneBase::Copy
  TransitionKindCopyKeyed = 1,   // CPlaneBase::CopyKeyed
  TransitionKindAlphaBlend = 2,  // CPlaneBase::AlphaBlend
  TransitionKindBltNatural = 3,  // CPlaneBase::BltNatural
};

using TransitionBltFunc = int (*)(CPlaneBase* dst, CPlaneBase* src, int x, int y, int phase,
                                  TransitionBltKind kind);

// Spiral orders of the cells of a 4 x 4 group, row by row.
extern const int TransitionSpiralIn[16];
extern const int TransitionSpiralOut[16];

// The transitions' own random generator: state * 214013 + 2531011, 15 bits
// a draw; the state starts at 1. Kept apart from the C library's rand so
// the sequences are the same everywhere.
void TransitionSrand(unsigned int seed);
int TransitionRand();

// Noise of the scattered-block transitions: TransitionSrand(0), then 256
// draws, each AND 255. Returns buf.
unsigned char* FillTransitionNoise(unsigned char* buf);
// Builds the cosine table object and the noise table on first use.
void EnsureTransitionTables();
// The noise table; null until EnsureTransitionTables has run.
extern const unsigned char* g_transitionNoise;

// Staircase strips over columns (Horizontal) or rows (Vertical); fromStart
// nonzero opens from the left or top edge. Note the source comes first.
int TransitionStripsHorizontal(CPlaneBase* src, CPlaneBase* dst, int x, int y, int phase, int fromStart,
                               TransitionBltKind kind, int stripWidth);
int TransitionStripsVertical(CPlaneBase* src, CPlaneBase* dst, int x, int y, int phase, int fromStart,
                             TransitionBltKind kind, int stripWidth);

#define TOVE_TRANSITION(name) \
  int name(CPlaneBase* dst, CPlaneBase* src, int x, int y, int phase, TransitionBltKind kind)

// Squares
TOVE_TRANSITION(TransitionBltSquareCenter);
TOVE_TRANSITION(TransitionBltSquareTopLeft);
TOVE_TRANSITION(TransitionBltSquareTopRight);
TOVE_TRANSITION(TransitionBltSquareBottomLeft);
TOVE_TRANSITION(TransitionBltSquareBottomRight);
// Combs
TOVE_TRANSITION(TransitionBltCombRows);
TOVE_TRANSITION(TransitionBltCombColumns);
TOVE_TRANSITION(TransitionBltCombRows2);
TOVE_TRANSITION(TransitionBltCombColumns2);
// Tears
TOVE_TRANSITION(TransitionBltTearDown);
TOVE_TRANSITION(TransitionBltTearUp);
// Blinds
TOVE_TRANSITION(TransitionBltBlindsLeft8);
TOVE_TRANSITION(TransitionBltBlindsRight8);
TOVE_TRANSITION(TransitionBltBlindsLeft16);
TOVE_TRANSITION(TransitionBltBlindsRight16);
TOVE_TRANSITION(TransitionBltBlindsTop8);
TOVE_TRANSITION(TransitionBltBlindsBottom8);
TOVE_TRANSITION(TransitionBltBlindsTop16);
TOVE_TRANSITION(TransitionBltBlindsBottom16);
TOVE_TRANSITION(TransitionBltBlindsDiagonal8);
TOVE_TRANSITION(TransitionBltBlindsDiagonal16);
// Grids
TOVE_TRANSITION(TransitionBltGrid4);
TOVE_TRANSITION(TransitionBltGrid8);
TOVE_TRANSITION(TransitionBltGrid16);
// Circles
TOVE_TRANSITION(TransitionBltCircleTop);
TOVE_TRANSITION(TransitionBltCircleBottom);
TOVE_TRANSITION(TransitionBltCircleLeft);
TOVE_TRANSITION(TransitionBltCircleRight);
TOVE_TRANSITION(TransitionBltCircleCenter);
// Spiral dissolves
TOVE_TRANSITION(TransitionBltSpiralIn1);
TOVE_TRANSITION(TransitionBltSpiralOut1);
TOVE_TRANSITION(TransitionBltSpiralIn2);
TOVE_TRANSITION(TransitionBltSpiralOut2);
TOVE_TRANSITION(TransitionBltSpiralIn4);
TOVE_TRANSITION(TransitionBltSpiralOut4);
TOVE_TRANSITION(TransitionBltSpiralIn8);
TOVE_TRANSITION(TransitionBltSpiralOut8);
// Staircase strips
TOVE_TRANSITION(TransitionBltStripsLeft);
TOVE_TRANSITION(TransitionBltStripsRight);
TOVE_TRANSITION(TransitionBltStripsLeft8);
TOVE_TRANSITION(TransitionBltStripsRight8);
TOVE_TRANSITION(TransitionBltStripsTop);
TOVE_TRANSITION(TransitionBltStripsBottom);
TOVE_TRANSITION(TransitionBltStripsTop8);
TOVE_TRANSITION(TransitionBltStripsBottom8);

// Random dissolves (the generator above) and scattered blocks
TOVE_TRANSITION(TransitionBltJitterRows);
TOVE_TRANSITION(TransitionBltDissolve);
TOVE_TRANSITION(TransitionBltDissolveDown);
TOVE_TRANSITION(TransitionBltDissolveUp);
TOVE_TRANSITION(TransitionBltDissolveRight);
TOVE_TRANSITION(TransitionBltDissolveLeft);
TOVE_TRANSITION(TransitionBltNoise);
TOVE_TRANSITION(TransitionBltDissolveCircle);
TOVE_TRANSITION(TransitionBltGather);
TOVE_TRANSITION(TransitionBltExplode);
TOVE_TRANSITION(TransitionBltExplode2);
TOVE_TRANSITION(TransitionBltExplodeSpin);
TOVE_TRANSITION(TransitionBltSwirl);
TOVE_TRANSITION(TransitionBltSpread);
TOVE_TRANSITION(TransitionBltRotate2);
TOVE_TRANSITION(TransitionBltRotate4);
TOVE_TRANSITION(TransitionBltRotate8);
TOVE_TRANSITION(TransitionBltRotateExplode);
TOVE_TRANSITION(TransitionBltDrop8);
TOVE_TRANSITION(TransitionBltDrop16);
TOVE_TRANSITION(TransitionBltScatter);
TOVE_TRANSITION(TransitionBltRise);

// Distortions and whole-picture effects
TOVE_TRANSITION(TransitionBltMirrorH);
TOVE_TRANSITION(TransitionBltMirrorV);
TOVE_TRANSITION(TransitionBltBulgeRows);
TOVE_TRANSITION(TransitionBltBulgeColumns);
TOVE_TRANSITION(TransitionBltWaveLong);
TOVE_TRANSITION(TransitionBltWaveLongInverse);
TOVE_TRANSITION(TransitionBltWaveShort);
TOVE_TRANSITION(TransitionBltWaveShortInverse);
TOVE_TRANSITION(TransitionBltSmearLeft);
TOVE_TRANSITION(TransitionBltSmearRight);
TOVE_TRANSITION(TransitionBltSmearUp);
TOVE_TRANSITION(TransitionBltSmearDown);
// Fade: kind 0 Blend, 1 BlendKeyed, 2 AlphaBlendLevelWhole at level = phase;
// kind 3 and unknown kinds draw nothing and give -1.
TOVE_TRANSITION(TransitionBltFade);
TOVE_TRANSITION(TransitionBltMosaic);
TOVE_TRANSITION(TransitionBltNegative);

#undef TOVE_TRANSITION

// Smears: the picture slides in while its edge line is stretched over the
// rest of the destination. Source first, as the strips.
int TransitionSmearHorizontal(CPlaneBase* src, CPlaneBase* dst, int x, int y, int phase, int fromLeft,
                              TransitionBltKind kind);
int TransitionSmearVertical(CPlaneBase* src, CPlaneBase* dst, int x, int y, int phase, int fromTop,
                            TransitionBltKind kind);

// The two catalogues by number (81 and 83 entries; table B holds the fade
// and the horizontal mirror at both 0 and 1).
extern const TransitionBltFunc g_transitionTableA[81];
extern const TransitionBltFunc g_transitionTableB[83];
