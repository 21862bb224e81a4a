// Load-on-demand caches: a numbered list of file names whose resources are
// loaded the first time they are asked for and released later in groups, by
// level or by age. CLoadCache keeps the list and the rules;
// CPlaneLoaderBase<Plane> makes pictures, CSoundLoader
// (toveSDK/sound/SoundLoader.h) sound effects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toveSDK/frame/Holders.h"

// One list entry: a file name (Shift-JIS, zero-terminated) and its level. A
// table ends at the first entry whose name is null or empty.
struct SLOAD_CACHE {
  const char* name;
  int level;
};

// Told of every picture request; may change the entry number asked for.
class CLoadCacheListener {
 public:
  virtual void OnRequest(int* entry) { (void)entry; }
  virtual ~CLoadCacheListener() = default;
};

class CLoadCache {
 public:
  CLoadCache();
  CLoadCache(const CLoadCache&) = delete;
  CLoadCache& operator=(const CLoadCache&) = delete;

  // Reads a list file: lines "name level" (level optional, signed decimal;
  // empty lines and lines beginning with "//" skipped). 0 done (or nothing
  // changed: not reloadable), 1 the file could not be read or a line does
  // not fit 255 bytes (the old list stays).
  virtual int Load(const std::string& listFile);
  // Takes a table (kept by the caller; names are read from it at each load).
  // 0 (also when not reloadable and a table is already set).
  virtual int Set(const SLOAD_CACHE* table);
  // Loads an entry unless loaded; level -1 keeps the entry's level. 0, or
  // the resource's failure code (1 for a number outside the list). A failed
  // entry stays marked loaded.
  virtual int LoadEntry(int n, int level = -1);
  virtual void ReleaseEntry(int n);
  // Releases the loaded entries in [first, end) of level <= bound.
  virtual void ReleaseRangeByLevel(int first, int end, int bound);
  virtual void ReleaseByLevel(int bound);
  // Releases the loaded entries in [first, end) of age >= bound.
  virtual void ReleaseRangeByAge(int first, int end, int bound);
  virtual void ReleaseByAge(int bound);
  // Every entry grows one older.
  virtual void AddAge();
  virtual int GetCount() { return m_count; }
  virtual void SetListener(const smart_ptr<CLoadCacheListener>& listener) { m_listener = listener; }
  virtual smart_ptr<CLoadCacheListener> GetListener() { return m_listener; }
  virtual void SetReloadable(bool reloadable) { m_reloadable = reloadable; }
  virtual ~CLoadCache();

  bool IsLoaded(int n) const { return m_loaded[static_cast<std::size_t>(n)]; }
  int GetLevel(int n) const { return m_levels[static_cast<std::size_t>(n)]; }
  int GetAge(int n) const { return m_ages[static_cast<std::size_t>(n)]; }
  const char* GetName(int n) const { return m_table[n].name; }

 protected:
  virtual void Resize(int count);
  // Frees the entry's resource.
  virtual void InnerRelease(int n) = 0;
  // Makes and loads the entry's resource; 0, else its failure code.
  virtual int InnerLoad(int n) = 0;
  // Sizes the per-entry storage to the count.
  virtual void InnerCreate() = 0;
  // Releases every entry and empties the storage.
  virtual void InnerDestroy() = 0;

  void ResetAge(int n) { m_ages[static_cast<std::size_t>(n)] = 0; }

  int m_count = 0;
  const SLOAD_CACHE* m_table = nullptr;
  auto_array<bool> m_loaded;
  auto_array<int> m_levels;
  auto_array<int> m_ages;
  auto_array<SLOAD_CACHE> m_listTable;
  auto_array<std::string> m_listNames;
  bool m_reloadable = true;
  smart_ptr<CLoadCacheListener> m_listener;
};

// The picture side, for any plane class with Load(name, flag) and
// SetColorKeyRGB(r, g, b): CPlaneLoaderBase<CFastPlane> in the game.
class CPlaneLoaderBasePre : public CLoadCache {
 public:
  virtual void* GetPlaneAddress(int n) = 0;
  virtual void SetColorKey(int r, int g, int b) = 0;
};

template <class Plane>
class CPlaneLoaderBase : public CPlaneLoaderBasePre {
 public:
  CPlaneLoaderBase() = default;
  ~CPlaneLoaderBase() override {
    ReleaseByLevel(2147483647);
    m_planes.clear();
  }

  // The picture of entry n, loaded on first request (after the listener had
  // its say on n). A picture whose load failed is handed out all the same:
  // it is empty.
  Plane* GetPlane(int n) {
    m_listener->OnRequest(&n);
    if (n < 0 || n >= m_count) return nullptr;  // numbers outside the list are refused
    LoadEntry(n, -1);
    ResetAge(n);
    return m_planes[static_cast<std::size_t>(n)].get();
  }
  void* GetPlaneAddress(int n) override { return GetPlane(n); }
  // Applies to pictures loaded from now on.
  void SetColorKey(int r, int g, int b) override {
    m_keyOn = true;
    m_keyR = r;
    m_keyG = g;
    m_keyB = b;
  }

 protected:
  void InnerRelease(int n) override { m_planes[static_cast<std::size_t>(n)].reset(); }
  int InnerLoad(int n) override {
    auto& slot = m_planes[static_cast<std::size_t>(n)];
    slot = std::make_unique<Plane>();
    const int rc = slot->Load(GetName(n), true);
    if (m_keyOn) slot->SetColorKeyRGB(m_keyR, m_keyG, m_keyB);
    return rc;
  }
  void InnerCreate() override { m_planes.resize(static_cast<std::size_t>(m_count)); }
  void InnerDestroy() override {
    ReleaseByLevel(2147483647);
    m_planes.clear();
  }

 private:
  std::vector<std::unique_ptr<Plane>> m_planes;
  bool m_keyOn = false;
  int m_keyR = 0, m_keyG = 0, m_keyB = 0;
};
