/*
 * Keeps a numbered list of file names with a loaded flag, a level and an age for each, and leaves
 * making and freeing the resources to a subclass through the Inner methods. Load parses a text
 * list into a table and ends in Set, which counts the entries and has Resize rebuild the arrays.
 * LoadEntry and ReleaseEntry flip the flag around the subclass's work, and the group releases by
 * level or age all go through ReleaseEntry.
 */
#include "toveSDK/frame/LoadCache.h"

#include <algorithm>
#include <cstring>

#include "toveSDK/frame/File.h"

CLoadCache::CLoadCache() : m_listener(new CLoadCacheListener) {}

CLoadCache::~CLoadCache() = default;

int CLoadCache::Set(const SLOAD_CACHE* table) {
  // Refusal also returns 0, so the caller cannot tell it from success. An empty table leaves the
  // count at 0 and so does not block a later one.
  if (!m_reloadable && m_count != 0) return 0;
  m_table = table;
  int n = 0;
  while (table != nullptr && table[n].name != nullptr && table[n].name[0] != '\0') ++n;
  Resize(n);
  for (int j = 0; j < n; ++j) {
    m_levels[static_cast<std::size_t>(j)] = table[j].level;
    m_ages[static_cast<std::size_t>(j)] = 0;
  }
  return 0;
}

void CLoadCache::Resize(int count) {
  // Only a cache that holds entries has storage to empty; a subclass's
  // destructor has already emptied its own.
  if (m_count != 0) InnerDestroy();
  m_loaded.Release();
  m_levels.Release();
  m_ages.Release();
  // InnerDestroy above still needs the old count and flags to find what is loaded, and InnerCreate
  // below sizes its storage from the new count, so the count changes between the two.
  m_count = count;
  if (count == 0) return;
  m_loaded.Resize(static_cast<std::size_t>(count));
  m_levels.Resize(static_cast<std::size_t>(count));
  m_ages.Resize(static_cast<std::size_t>(count));
  InnerCreate();
  for (int j = 0; j < count; ++j) m_loaded[static_cast<std::size_t>(j)] = false;
}

int CLoadCache::LoadEntry(int n, int level) {
  // Numbers outside the list are refused rather than trusted.
  if (n < 0 || n >= m_count) return 1;
  // A given level takes effect, and restarts the age, even when the entry is already loaded.
  if (level != -1) {
    m_levels[static_cast<std::size_t>(n)] = level;
    m_ages[static_cast<std::size_t>(n)] = 0;
  }
  if (m_loaded[static_cast<std::size_t>(n)]) return 0;
  // Marked before loading: a failed load is not retried by later requests.
  m_loaded[static_cast<std::size_t>(n)] = true;
  return InnerLoad(n);
}

void CLoadCache::ReleaseEntry(int n) {
  if (n < 0 || n >= m_count || !m_loaded[static_cast<std::size_t>(n)]) return;
  // Clearing the flag also lifts the mark of a failed load, so the next LoadEntry tries again.
  m_loaded[static_cast<std::size_t>(n)] = false;
  m_ages[static_cast<std::size_t>(n)] = 0;
  InnerRelease(n);
}

void CLoadCache::ReleaseRangeByLevel(int first, int end, int bound) {
  first = std::max(first, 0);
  end = std::min(end, m_count);
  for (int n = first; n < end; ++n) {
    if (m_levels[static_cast<std::size_t>(n)] <= bound) ReleaseEntry(n);
  }
}

void CLoadCache::ReleaseByLevel(int bound) { ReleaseRangeByLevel(0, m_count, bound); }

void CLoadCache::ReleaseRangeByAge(int first, int end, int bound) {
  first = std::max(first, 0);
  end = std::min(end, m_count);
  for (int n = first; n < end; ++n) {
    if (m_ages[static_cast<std::size_t>(n)] >= bound) ReleaseEntry(n);
  }
}

void CLoadCache::ReleaseByAge(int bound) { ReleaseRangeByAge(0, m_count, bound); }

void CLoadCache::AddAge() {
  // Unloaded entries age too, and LoadEntry with level -1 does not restart the age; GetPlane
  // therefore calls ResetAge itself.
  for (int n = 0; n < m_count; ++n) ++m_ages[static_cast<std::size_t>(n)];
}

int CLoadCache::Load(const std::string& listFile) {
  if (!m_reloadable && m_count != 0) return 0;
  CFile file;
  if (file.Read(listFile) != 0) return 1;
  char line[256];
  auto skipped = [](const char* l) { return l[0] == '\0' || (l[0] == '/' && l[1] == '/'); };
  int count = 0;
  for (;;) {
    const int rc = file.ReadLine(line, sizeof line);
    if (rc == 1) break;
    if (rc != 0) return 1;  // a line longer than the buffer, or no content
    if (!skipped(line)) ++count;
  }
  // The first pass only counts, so both arrays get their final size here and the c_str pointers
  // taken below stay valid. The extra entry is the end mark.
  auto_array<SLOAD_CACHE> table(new SLOAD_CACHE[static_cast<std::size_t>(count) + 1]());
  auto_array<std::string> names(new std::string[static_cast<std::size_t>(count ? count : 1)]);
  file.Rewind();
  int j = 0;
  while (j < count && file.ReadLine(line, sizeof line) == 0) {
    if (skipped(line)) continue;
    const char* p = line;
    const char* nameEnd = p;
    while (*nameEnd != '\0' && *nameEnd != ' ' && *nameEnd != '\t' && *nameEnd != '\n') ++nameEnd;
    names[static_cast<std::size_t>(j)].assign(p, nameEnd);
    p = nameEnd;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    int sign = 1;
    if (*p == '+' || *p == '-') {
      if (*p == '-') sign = -1;
      ++p;
    }
    // Stopping at 2147483648 keeps the sum far from overflow: "99999999999" stops at 9999999999
    // and is cut to 2147483647 below. Without digits the level is 0.
    long long value = 0;
    while (*p >= '0' && *p <= '9' && value < 2147483648LL) value = value * 10 + (*p++ - '0');
    table[static_cast<std::size_t>(j)].name = names[static_cast<std::size_t>(j)].c_str();
    table[static_cast<std::size_t>(j)].level = static_cast<int>(std::min(value * sign, 2147483647LL));
    ++j;
  }
  table[static_cast<std::size_t>(j)].name = nullptr;
  // The new table replaces the old one only now that it is complete.
  if (m_count != 0) InnerDestroy();
  // The old entries are gone already; a count of 0 keeps Resize from calling InnerDestroy a second
  // time.
  m_count = 0;
  m_listTable = table;
  m_listNames = names;
  return Set(m_listTable.get());
}
