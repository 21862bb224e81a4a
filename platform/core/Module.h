// Loadable modules, standing in for LoadLibrary / GetProcAddress /
// FreeLibrary: a module is a shared object loaded with dlopen, its entry
// points found by name.
#pragma once

#include "platform/core/wintypes.h"

struct TovModule;
using HMODULE = TovModule*;
using FARPROC = void*;

// Loads the shared object at a native path (its own symbols kept private to
// it). Null when the file is missing or is no shared object this process
// can load; the reason is in ModuleError().
HMODULE LoadLibraryA(const char* path);
// The address of an exported name, null when the module has none.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Unloads a module; FALSE for a null handle.
BOOL FreeLibrary(HMODULE module);
// Why the last LoadLibraryA on this thread failed (empty when it did not).
const char* ModuleError();
