// Load-cache list files ("name level" lines) come with the game's data:
// any bytes must give a list the cache can load, age and release without
// harm, or a clear refusal that keeps the old list.
#include <cstdint>
#include <string>
#include <vector>

#include "toveSDK/frame/File.h"
#include "toveSDK/frame/LoadCache.h"

namespace {

// A cache whose resources are nothing but their names' lengths.
class NameCache : public CLoadCache {
 protected:
  void InnerRelease(int n) override { held_[static_cast<size_t>(n)] = 0; }
  int InnerLoad(int n) override {
    const char* name = GetName(n);
    held_[static_cast<size_t>(n)] = name != nullptr ? std::string(name).size() : 0;
    return 0;
  }
  void InnerCreate() override { held_.assign(static_cast<size_t>(m_count), 0); }
  void InnerDestroy() override { held_.clear(); }

 private:
  std::vector<size_t> held_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NameCache cache;
  for (int pass = 0; pass < 2; ++pass) {
    CFile list;
    list.SetMemoryImage(data, static_cast<DWORD>(size));
    if (cache.LoadList(list) != 0) continue;
  }
  const int count = cache.GetCount();
  for (int n = -1; n <= count; ++n) cache.LoadEntry(n, n % 3 == 0 ? -1 : n);
  cache.AddAge();
  cache.ReleaseByLevel(size % 5);
  cache.ReleaseByAge(1);
  for (int n = 0; n < count; ++n) (void)cache.GetName(n);
  return 0;
}
