// Process-wide services shared by the plane and device classes: the
// use-counted COM initialisation and the processor probe that picks the
// 32-bit pixel loops.
#pragma once

#include "platform/core/wintypes.h"

// 0 when COM is usable, 1 when not (logged "CoInitializeに失敗...").
// Every COM user (display, input, sound holders) calls it once when its first
// instance is made and COMUninitialize once when its last one goes.
int COMInitialize();
// Count 0: nothing; otherwise the count drops and, at 0, COM is uninitialised.
void COMUninitialize();
// The shared use count (for tests and diagnostics).
int COMUseCount();

// 1 no CPUID, 2 CPUID without MMX, 3 MMX without conditional moves,
// 4 MMX with conditional moves. Probed once and cached.
int GetProcessorType();
// Tests force a type (1..4) so both loop variants can be run on one
// machine; 0 drops the override and returns to the probed value.
void SetProcessorTypeOverride(int type);

// Our stand-in for the per-thread COM library. CoInitialize answers S_OK the
// first time on a thread and S_FALSE when the thread is already initialised.
HRESULT CoInitializeStandIn();
void CoUninitializeStandIn();
