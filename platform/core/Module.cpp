/*
 * Wraps the dynamic loader and keeps the reason of a failed load per thread.
 */
#include "platform/core/Module.h"

#include <dlfcn.h>

#include <string>

namespace {
thread_local std::string t_error;
}  // namespace

HMODULE LoadLibraryA(const char* path) {
  t_error.clear();
  if (path == nullptr || *path == '\0') {
    t_error = "no module path";
    return nullptr;
  }
  // RTLD_NOW makes an unresolved function fail the load here instead of at its first call.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    t_error = why != nullptr ? why : "dlopen failed";
  }
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, name);
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr) return FALSE;
  return dlclose(module) == 0 ? TRUE : FALSE;
}

// The pointer holds only until this thread's next LoadLibraryA, which changes the string.
const char* ModuleError() { return t_error.c_str(); }
