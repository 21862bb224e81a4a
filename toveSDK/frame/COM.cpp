#include "toveSDK/frame/COM.h"
#include "toveSDK/frame/testing/COMTesting.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "toveSDK/frame/ErrorLog.h"

namespace {
// Process-wide, touched only from the primary thread (as the devices are).
int g_comCount = 0;
int g_processorType = 0;
int g_processorOverride = 0;

thread_local int t_comDepth = 0;
thread_local int t_coInitCalls = 0;
thread_local int t_coUninitCalls = 0;
bool g_failCoInitialize = false;

int ProbeProcessor() {
#if defined(__x86_64__)
  // Every 64-bit x86 processor has CPUID, MMX and CMOV; ask anyway.
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 1;
  if ((d & (1u << 23)) == 0) return 2;
  return (d & (1u << 15)) ? 4 : 3;
#elif defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 1;  // ID flag not toggled
  if ((d & (1u << 23)) == 0) return 2;
  return (d & (1u << 15)) ? 4 : 3;
#else
  // No x86 instruction set: the portable (non-MMX) loops.
  return 2;
#endif
}
}  // namespace

HRESULT CoInitializeStandIn() {
  ++t_coInitCalls;
  if (g_failCoInitialize) return static_cast<HRESULT>(0x80004005u);  // E_FAIL
  return t_comDepth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitializeStandIn() {
  ++t_coUninitCalls;
  if (t_comDepth > 0) --t_comDepth;
}

void SetCoInitializeFailureForTest(bool fail) { g_failCoInitialize = fail; }
int CoInitializeCallsForTest() { return t_coInitCalls; }
int CoUninitializeCallsForTest() { return t_coUninitCalls; }

int COMInitialize() {
  if (g_comCount != 0) {
    ++g_comCount;
    return 0;
  }
  const HRESULT hr = CoInitializeStandIn();
  // Only S_OK counts: S_FALSE (COM was already initialised on this thread by
  // someone else) is reported as a failure and not counted, so the owner of
  // that initialisation keeps the matching CoUninitialize.
  if (hr == S_OK) {
    ++g_comCount;
    return 0;
  }
  Err.Out("CoInitializeに失敗...");
  return 1;
}

void COMUninitialize() {
  if (g_comCount == 0) return;
  if (--g_comCount == 0) CoUninitializeStandIn();
}

int COMUseCount() { return g_comCount; }

int GetProcessorType() {
  if (g_processorOverride != 0) return g_processorOverride;
  if (g_processorType == 0) g_processorType = ProbeProcessor();
  return g_processorType;
}

void SetProcessorTypeOverride(int type) { g_processorOverride = (type >= 1 && type <= 4) ? type : 0; }
