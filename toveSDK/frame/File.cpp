#include "toveSDK/frame/File.h"

#include "platform/fs/Codepage.h"
#include "platform/fs/Path.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/LZSS.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace pfs = platform::fs;

namespace tove_pack {

int KindOfMagic(const char magic[8]) {
  if (std::memcmp(magic, kMagicPlain, kMagicSize) == 0) return 1;
  if (std::memcmp(magic, kMagicPacked, kMagicSize) == 0) return 2;
  return 0;
}

DWORD ReadLE32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

void WriteLE32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

Entry ParseEntry(const BYTE* bytes, int kind) {
  Entry e;
  size_t n = 0;
  while (n < static_cast<size_t>(kNameSize) && bytes[n] != 0) ++n;  // a full field has no NUL
  e.name.assign(reinterpret_cast<const char*>(bytes), n);
  e.offset = ReadLE32(bytes + 32);
  e.size = ReadLE32(bytes + 36);
  e.stored = kind == 2 ? ReadLE32(bytes + 40) : e.size;
  return e;
}

static BYTE SwapHalves(BYTE b) { return static_cast<BYTE>((b << 4) | (b >> 4)); }

void Descramble(BYTE* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<BYTE>(SwapHalves(data[i]) ^ kScrambleKey);
}

void Scramble(BYTE* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = SwapHalves(static_cast<BYTE>(data[i] ^ kScrambleKey));
}

int PackArchive(const std::vector<Member>& members, bool packed, std::vector<BYTE>& archive) {
  archive.clear();
  for (const Member& m : members) {
    if (m.name.empty() || m.name.size() > static_cast<size_t>(kNameSize)) return 1;
  }
  const size_t entrySize = packed ? kEntrySizePacked : kEntrySizePlain;
  unsigned long long total = kHeaderSize + static_cast<unsigned long long>(entrySize) * members.size();
  if (total > 0xFFFFFFFFull) return 2;
  std::vector<BYTE> out(static_cast<size_t>(total), 0);
  std::memcpy(out.data(), packed ? kMagicPacked : kMagicPlain, kMagicSize);
  WriteLE32(&out[8], static_cast<DWORD>(members.size()));
  // The codec's trees are some 50 KB: one working object for all members.
  std::unique_ptr<CLZSS> codec = packed ? std::make_unique<CLZSS>() : nullptr;
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    if (m.bytes.size() > 0xFFFFFFFFull) return 2;
    const BYTE* stored = m.bytes.data();
    DWORD storedSize = static_cast<DWORD>(m.bytes.size());
    BYTE* shrunk = nullptr;
    if (codec) {
      DWORD n = 0;
      // Encode refuses (1) what does not get smaller; such members go as they are.
      if (codec->Encode(m.bytes.data(), &shrunk, static_cast<DWORD>(m.bytes.size()), &n, true) == 0) {
        stored = shrunk;
        storedSize = n;
      } else {
        shrunk = nullptr;
      }
    }
    if (out.size() + static_cast<unsigned long long>(storedSize) > 0xFFFFFFFFull) {
      delete[] shrunk;
      archive.clear();
      return 2;
    }
    BYTE* e = &out[kHeaderSize + entrySize * i];
    std::memcpy(e, m.name.data(), m.name.size());
    WriteLE32(e + 32, static_cast<DWORD>(out.size()));
    WriteLE32(e + 36, static_cast<DWORD>(m.bytes.size()));
    if (packed) WriteLE32(e + 40, storedSize);
    out.insert(out.end(), stored, stored + storedSize);
    delete[] shrunk;
  }
  archive.swap(out);
  return 0;
}

}  // namespace tove_pack

namespace {

// Process-wide: the cached current folder (ends with a separator once set)
// and the search path list, which nothing in the program fills.
std::string g_currentFolder;
std::unique_ptr<std::vector<std::string>> g_searchPaths;

// The path scanner and the case folding take a lead byte by a wider rule
// than CP932's own (0x80-0xA0 and 0xE0-0xFF), kept so that paths split the
// same way as the data was made with; the name part uses the code page's.
constexpr pfs::LeadBytes kScan = pfs::LeadBytes::kPathScan;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A separator that is a character of its own, not a second byte.
bool SeparatorAt(const std::string& path, size_t i, pfs::LeadBytes lead = pfs::LeadBytes::kCp932) {
  return pfs::CharLength(path, i, lead) == 1 && IsSeparator(path[i]);
}

// Start of the last character of a path (npos when empty).
size_t LastCharAt(const std::string& path, pfs::LeadBytes lead) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < path.size(); i += pfs::CharLength(path, i, lead)) last = i;
  return last;
}

// Opens a plain file or an archive for reading. A missing one is no fault
// (`absent`: an archive may stand for the folder); anything else in its
// place that is refused, such as a pipe or a device that would block every
// read, is logged with the reason, which `why` receives.
std::FILE* OpenForReading(const std::string& path, bool& absent, std::string& why) {
  std::FILE* f = pfs::OpenFile(path, "rb", &why);
  absent = f == nullptr && (errno == ENOENT || errno == ENOTDIR);
  if (f == nullptr && !absent) Err.Out("CFile::ReadDirectで%sを開けない (%s)", path.c_str(), why.c_str());
  return f;
}

// The archive standing for a file's folder, named as the file was
// (data/define/a.txt -> data/define.dat); the full path when the name has
// no folder part.
std::string ArchiveShownName(const std::string& name, const std::string& archive) {
  std::string folder = name;
  if (CFile::GetParentFolder(folder) != 0 || folder.size() < 2 || folder.size() >= name.size()) return archive;
  folder.back() = '.';
  return folder + "dat";
}

}  // namespace

// A flag byte and 8 references of 18 bytes each per 17 bytes.
unsigned long long tove_pack::MaxUnpacked(DWORD stored) {
  return static_cast<unsigned long long>(stored) * 144 / 17 + 18;
}

bool tove_pack::EntryFits(const Entry& e, unsigned long long archiveSize) {
  if (static_cast<unsigned long long>(e.offset) + e.stored > archiveSize) return false;
  return e.stored == e.size || e.size <= MaxUnpacked(e.stored);
}

long long tove_pack::FileSizeOf(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long long size = ftello(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

tove_pack::TableScan::TableScan(const BYTE* header, unsigned long long archiveSize) : m_size(archiveSize) {
  if (archiveSize < static_cast<unsigned long long>(kHeaderSize)) return;
  m_kind = KindOfMagic(reinterpret_cast<const char*>(header));
  if (m_kind == 0) return;
  m_count = ReadLE32(header + 8);
  m_room = (archiveSize - kHeaderSize) / EntrySize();
}

unsigned long long tove_pack::TableScan::NextOffset() const {
  return kHeaderSize + static_cast<unsigned long long>(m_taken) * EntrySize();
}

bool tove_pack::TableScan::RunsIntoMemberBytes() const { return NextOffset() + EntrySize() > m_dataStart; }

bool tove_pack::TableScan::More() const {
  return m_kind != 0 && m_taken < m_count && m_taken < m_room && !RunsIntoMemberBytes();
}

tove_pack::Entry tove_pack::TableScan::Take(const BYTE* bytes) {
  Entry e = ParseEntry(bytes, m_kind);
  ++m_taken;
  if (!EntryFits(e, m_size)) {
    if (m_firstMisfit == 0) m_firstMisfit = m_taken;
  } else if (e.stored > 0 && e.offset >= NextOffset()) {
    // Bytes of a member that lie past its own entry: the table, when its
    // count is wrong, ends before them. (Bytes inside the header or the
    // entries already read are no sign of where the table ends.)
    m_dataStart = std::min<unsigned long long>(m_dataStart, e.offset);
  }
  return e;
}

std::string tove_pack::TableScan::Damage() const {
  if (CountRunsPast() && !RunsIntoMemberBytes()) return "項目表が途中で切れている";
  if (m_firstMisfit != 0) return std::to_string(m_firstMisfit) + "番目の項目がアーカイブに収まらない";
  return std::string();
}

int tove_pack::ParseTable(const BYTE* data, size_t size, int& kind, std::vector<Entry>& table) {
  table.clear();
  TableScan scan(data, size);
  kind = scan.Kind();
  if (kind == 0) return 1;
  if (scan.CountRunsPast()) return 2;
  table.reserve(scan.Count());
  while (scan.More()) {
    const BYTE* at = data + scan.NextOffset();
    table.push_back(scan.Take(at));
    if (!EntryFits(table.back(), size)) return 3;
  }
  // The table ended at member bytes before the count: the count is wrong.
  return table.size() < scan.Count() ? 4 : 0;
}

CFile::CFile() = default;

CFile::~CFile() { Close(); }

int CFile::Read(const std::string& name) {
  int rc = ReadDirect(name);
  if (rc == 0) return 0;
  if (g_searchPaths) {
    for (const std::string& folder : *g_searchPaths) {
      rc = ReadDirect(folder + "/" + name);
      if (rc == 0) return 0;
    }
  }
  return rc;
}

int CFile::ReadFromArchive(const std::string& name, const std::string& absolute, std::FILE*& file, DWORD& size,
                           DWORD& stored) {
  std::string folder = absolute;
  if (GetParentFolder(folder) != 0 || folder.empty() || folder.size() >= absolute.size()) {
    m_missing = true;  // no folder, so no archive standing for it
    return 1;
  }
  std::string member = absolute.substr(folder.size());
  std::string archive = folder;
  archive.back() = '.';
  archive += "dat";

  const std::string shown = ArchiveShownName(name, archive);
  bool absent = false;
  std::string why;
  std::FILE* f = OpenForReading(archive, absent, why);
  if (!f) {
    m_missing = absent;
    if (!absent) m_fault = shown + "が開けない (" + why + ")";
    return 1;
  }
  // Every fault of an archive that is there is told: a cut or overwritten
  // archive is damage, not a missing file.
  auto fail = [&](int code, const std::string& fault) {
    std::fclose(f);
    m_fault = fault;
    return code;
  };
  auto damaged = [&](int code, const std::string& what) { return fail(code, shown + "が壊れている (" + what + ")"); };
  long long archiveSize = tove_pack::FileSizeOf(f);
  if (archiveSize < 0) return fail(1, shown + "の大きさが分からない");
  if (archiveSize < tove_pack::kHeaderSize) return damaged(1, "見出しより短い");
  BYTE header[tove_pack::kHeaderSize];
  if (std::fread(header, 1, sizeof header, f) != sizeof header) return fail(1, shown + "が読めない");
  tove_pack::TableScan scan(header, static_cast<unsigned long long>(archiveSize));
  if (scan.Kind() == 0) return damaged(1, "アーカイブの印がない");
  ToLowerSJIS(member);
  const size_t entrySize = scan.EntrySize();
  BYTE raw[tove_pack::kEntrySizePacked];
  // In file order as far as the table goes; the first match wins, even in
  // a table that is damaged further on.
  while (scan.More()) {
    if (std::fread(raw, 1, entrySize, f) != entrySize) return fail(1, shown + "が読めない");
    tove_pack::Entry e = scan.Take(raw);
    ToLowerSJIS(e.name);
    if (e.name != member) continue;
    // The member must lie inside the archive, and a packed member cannot
    // claim more than its stored bytes can unpack to.
    if (!tove_pack::EntryFits(e, static_cast<unsigned long long>(archiveSize))) {
      const bool cut = static_cast<unsigned long long>(e.offset) + e.stored > static_cast<unsigned long long>(archiveSize);
      return damaged(4, e.name + (cut ? "が途中で切れている" : "の大きさが合わない"));
    }
    if (std::fseek(f, static_cast<long>(e.offset), SEEK_SET) != 0) return fail(1, shown + "が読めない");
    size = e.size;
    stored = e.stored;
    m_fromArchive = true;
    m_archiveName = shown;
    file = f;
    return 0;
  }
  // Not in a damaged table: it may be one of the entries lost, so the
  // archive is damaged rather than the file missing.
  if (scan.Damaged()) return damaged(1, scan.Damage());
  // No such member (an archive of no entries included): the file is missing.
  std::fclose(f);
  m_missing = true;
  m_fault = "ファイルがない (" + shown + "にもない)";
  return 1;
}

int CFile::ReadDirect(const std::string& name) {
  m_fault.clear();
  m_missing = false;
  if (name.empty()) {
    m_fault = "名前が空";
    return -1;
  }
  Close();
  m_name = name;
  m_archiveName.clear();

  std::string absolute = MakeAbsolutePath(name);
  DWORD size = 0;
  DWORD stored = 0;
  bool absent = false;
  std::string why;
  std::FILE* f = OpenForReading(absolute, absent, why);
  if (f) {
    long long fileSize = tove_pack::FileSizeOf(f);
    // The content block holds size + 1 bytes and the size is 32-bit.
    if (fileSize < 0 || fileSize >= 0xFFFFFFFFll) {
      std::fclose(f);
      m_fault = fileSize < 0 ? "大きさが分からない" : "大きすぎる";
      return 2;
    }
    size = stored = static_cast<DWORD>(fileSize);
  } else {
    int rc = ReadFromArchive(name, absolute, f, size, stored);
    if (rc != 0) {
      // A plain file refused in its place is the first reason; the archive
      // counts only when it was there.
      if (!absent) {
        const std::string archiveFault = m_missing ? std::string() : m_fault;
        m_fault = "開けない (" + why + ")" + (archiveFault.empty() ? "" : "、" + archiveFault);
        m_missing = false;
      } else if (m_missing && m_fault.empty()) {
        m_fault = "ファイルがない";
      }
      Close();
      return rc;
    }
  }
  auto fault = [this](const std::string& text) {
    m_fault = text;
    Close();
  };
  const std::string source = m_archiveName;  // empty for a plain file

  BYTE* block = new (std::nothrow) BYTE[static_cast<size_t>(size) + 1];
  if (!block) {
    std::fclose(f);
    fault("メモリが足りない");
    return 3;
  }
  block[size] = 0;

  bool ok;
  bool unpacked = true;
  if (stored != size) {
    BYTE* packed = new (std::nothrow) BYTE[stored ? stored : 1];
    if (!packed) {
      std::fclose(f);
      delete[] block;
      fault("メモリが足りない");
      return 4;
    }
    ok = std::fread(packed, 1, stored, f) == stored;
    if (ok) {
      auto codec = std::make_unique<CLZSS>();
      BYTE* out = block;
      // A member that does not unpack to its full size is damaged.
      unpacked = codec->Decode(packed, stored, &out, size, false) == 0;
      ok = unpacked;
    }
    delete[] packed;
  } else {
    ok = std::fread(block, 1, size, f) == size;
  }
  if (!ok) {
    const int err = errno;
    const bool error = std::ferror(f) != 0;
    std::fclose(f);
    delete[] block;
    if (!unpacked) {
      fault(source + "が壊れている (" + GetFileName(absolute) + "が展開できない)");
    } else {
      fault((source.empty() ? std::string() : source + "が") + "読めない (" +
            (error ? std::strerror(err) : "途中で終わっている") + ")");
    }
    return 4;
  }
  if (std::fclose(f) != 0) {
    delete[] block;
    fault("閉じられない");
    return 5;
  }
  m_data = block;
  m_size = size;
  if (size >= 4 && std::memcmp(block, tove_pack::kScrambleTag, 4) == 0) {
    m_tagged = true;
    tove_pack::Descramble(block + 4, size - 4);
    m_readPointer = block + 4;
  } else {
    m_tagged = false;
    m_readPointer = block;
  }
  return 0;
}

int CFile::SetMemoryImage(const void* data, DWORD size) {
  Close();
  m_data = static_cast<BYTE*>(const_cast<void*>(data));
  m_size = data ? size : 0;
  m_readPointer = m_data;
  m_memoryImage = data != nullptr;
  return 0;
}

void* CFile::GetMemory() const {
  if (!m_data) return nullptr;
  return m_tagged ? m_data + 4 : m_data;
}

DWORD CFile::GetSize() const { return m_tagged ? m_size - 4 : m_size; }

void* CFile::Rewind() {
  m_readPointer = static_cast<BYTE*>(GetMemory());
  return m_readPointer;
}

int CFile::ReadLine(char* buffer, int bufferSize) {
  if (!m_readPointer) return 3;
  BYTE* const end = m_data + m_size;
  if (m_readPointer + 1 >= end) return 1;  // fewer than two bytes left count as the end
  if (bufferSize <= 1) {
    if (bufferSize == 1) buffer[0] = 0;
    return 2;
  }
  // Copied a character at a time: a CR that is a second byte ends no line,
  // and a two-byte character that does not fit whole waits for the next
  // call (a buffer must hold two bytes besides the NUL to pass one).
  const std::size_t room = static_cast<std::size_t>(bufferSize - 1);
  std::size_t i = 0;
  while (i < room) {
    const std::size_t left = static_cast<std::size_t>(end - m_readPointer);
    if (left == 0 || (m_readPointer[0] == '\r' && left >= 2 && m_readPointer[1] == '\n')) {
      buffer[i] = 0;
      // Past the CR LF; at the end we stay at the end.
      m_readPointer += left >= 2 ? 2 : left;
      return 0;
    }
    const std::size_t n = pfs::CharLength(reinterpret_cast<const char*>(m_readPointer), left);
    if (i + n > room) break;
    std::memcpy(buffer + i, m_readPointer, n);
    m_readPointer += n;
    i += n;
  }
  buffer[i] = 0;
  return 2;
}

int CFile::Close() {
  if (m_stream) {
    int rc = std::fclose(m_stream);
    m_stream = nullptr;
    return rc;
  }
  if (m_memoryImage) {
    m_memoryImage = false;
  } else {
    delete[] m_data;
  }
  m_data = nullptr;
  m_size = 0;
  m_readPointer = nullptr;
  if (m_temporary) {
    m_temporary = false;
    Delete(m_name);
  }
  m_fromArchive = false;
  m_tagged = false;
  return 0;
}

int CFile::Write(const std::string& name) { return WriteBuffer(name, GetMemory(), GetSize()); }

int CFile::WriteBuffer(const std::string& name, const void* buffer, DWORD size) {
  std::FILE* f = pfs::OpenFile(MakeAbsolutePath(name), "wb");
  if (!f) return 1;
  if (size > 0 && std::fwrite(buffer, 1, size, f) != size) {
    std::fclose(f);
    return 2;
  }
  if (std::fclose(f) != 0) return 3;
  return 0;
}

int CFile::CreateTemporary() {
  if (!m_data) return 1;
  // Archive members and memory images have no file of their own; neither
  // does scrambled content, whose file on disk holds the scrambled bytes.
  if (m_fromArchive || m_memoryImage || m_tagged) {
    std::string temp;
    if (MakeTemporaryName(temp) != 0) return 2;
    if (Write(temp) != 0) {
      Delete(temp);
      return 2;
    }
    Close();
    m_temporary = true;
    m_name = temp;
    return 0;
  }
  Close();
  return 0;
}

int CFile::Open(const std::string& name, const char* mode) {
  Close();
  m_stream = pfs::OpenFile(MakeAbsolutePath(name), mode);
  return m_stream ? 0 : 1;
}

int CFile::Out(const char* text) {
  if (!m_stream) return -1;
  if (std::fputs(text ? text : "", m_stream) < 0 || std::fflush(m_stream) != 0) return 1;
  return 0;
}

std::string CFile::MakeAbsolutePath(const std::string& name) {
  std::string result;
  if ((name.size() >= 2 && name[0] == '\\' && name[1] == '\\') || pfs::FindChars(name, ":") != std::string::npos) {
    result = name;
  } else {
    std::string folder = GetCurrentFolder();
    size_t pos = 0;
    for (;;) {
      if (name.compare(pos, 3, "..\\") == 0 || name.compare(pos, 3, "../") == 0) {
        GetParentFolder(folder);
        pos += 3;
      } else if (name.compare(pos, 2, ".\\") == 0 || name.compare(pos, 2, "./") == 0) {
        pos += 2;
      } else if (pos < name.size() && IsSeparator(name[pos])) {
        pos += 1;  // a leading separator does not mean the root
      } else {
        break;
      }
    }
    result = folder + name.substr(pos);
  }
  for (size_t i = 0; i < result.size(); i += pfs::CharLength(result, i)) {
    if (result[i] == '/') result[i] = '\\';  // a lone '/', never a second byte
  }
  return result;
}

int CFile::GetParentFolder(std::string& path) {
  if (path.empty()) return 1;
  size_t start = 0;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    if (path.size() == 2) return 1;
    // A network path keeps its server: the scan starts after the separator
    // that follows the server name.
    size_t i = 2;
    while (i < path.size() && !SeparatorAt(path, i, kScan)) i += pfs::CharLength(path, i, kScan);
    start = i < path.size() ? i + 1 : path.size();
  }
  size_t last = std::string::npos;
  size_t before = std::string::npos;
  for (size_t i = start; i < path.size(); i += pfs::CharLength(path, i, kScan)) {
    if (SeparatorAt(path, i, kScan)) {
      before = last;
      last = i;
    }
  }
  // A folder path ends with a separator, or with the lead byte of an
  // unfinished character (which is no separator): its parent is what the
  // separator before the last one closes. Of a network path, the server
  // part is never cut: "\\srv\" has no parent.
  const size_t end = LastCharAt(path, kScan);
  const bool folderPath = pfs::CharLength(path, end, kScan) == 1 &&
                          (IsSeparator(path[end]) || pfs::IsLeadByte(static_cast<unsigned char>(path[end]), kScan));
  if (!folderPath) {
    if (last == std::string::npos) {
      path += '\\';
    } else {
      path.resize(last + 1);
    }
    return 0;
  }
  if (before == std::string::npos) return 1;
  path.resize(before + 1);
  return 0;
}

std::string CFile::GetFileName(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); i += pfs::CharLength(path, i)) {
    if (SeparatorAt(path, i)) start = i + 1;
  }
  return path.substr(start);
}

std::string CFile::GetSuffix(const std::string& path) {
  std::string name = GetFileName(path);
  size_t dot = std::string::npos;
  for (size_t i = 0; i < name.size(); i += pfs::CharLength(name, i)) {
    if (name[i] == '.' && pfs::CharLength(name, i) == 1) dot = i;
  }
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

void CFile::ToLowerSJIS(std::string& text) {
  for (size_t i = 0; i < text.size(); i += pfs::CharLength(text, i, kScan)) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 'A' && b <= 'Z') text[i] = static_cast<char>(b - 'A' + 'a');  // never a lead byte
  }
}

std::string CFile::GetCurrentFolder() {
  if (g_currentFolder.empty()) SetCurrentFolder(pfs::CurrentDirectory());
  return g_currentFolder;
}

void CFile::RefreshCurrentFolder() { SetCurrentFolder(pfs::CurrentDirectory()); }

void CFile::SetCurrentFolder(const std::string& text) {
  if (text.empty()) return;
  g_currentFolder = text;
  if (text[0] == '"') {
    g_currentFolder.erase(0, 1);
    if (pfs::FindChars(g_currentFolder, ".") != std::string::npos) {
      GetParentFolder(g_currentFolder);
      return;
    }
  }
  // Deliberately tested on characters, not on the last byte: a folder name
  // ending in ソ (83 5C) still gets its separator, where a byte test would
  // glue the next name onto the ソ.
  if (!pfs::EndsWithSeparator(g_currentFolder)) g_currentFolder += '\\';
}

int CFile::Delete(const std::string& name) {
  if (name.empty()) return -1;
  return pfs::RemoveFile(MakeAbsolutePath(name)) ? 0 : 1;
}

int CFile::MakeTemporaryName(std::string& name) {
  return pfs::MakeTemporaryFile("TVE", name) ? 0 : 2;
}

bool CFile::IsGameFolderName(const std::string& name) { return GameFolderNameFault(name).empty(); }

std::string CFile::GameFolderNameFault(const std::string& name) {
  const std::string outside = "ゲームのフォルダの外を指す";
  if (name.empty()) return "名前が空";
  if (name[0] == '\\' || name[0] == '/') return outside;
  // Walked by character, so the second byte of a two-byte character is
  // never taken for a separator, a dot or a colon.
  std::size_t componentStart = 0;
  bool componentIsDots = true;
  for (std::size_t i = 0; i <= name.size();) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      if (componentIsDots && i - componentStart == 2) return outside;  // ".."
      if (i == name.size()) break;
      ++i;
      componentStart = i;
      componentIsDots = true;
      continue;
    }
    const std::size_t length = platform::fs::CharLength(name, i);
    if (length == 1 && name[i] == ':') return outside;
    if (length != 1 || name[i] != '.') componentIsDots = false;
    i += length;
  }
  if (platform::fs::IsSpecialFile(MakeAbsolutePath(name))) return std::string("開けない (") + pfs::kNotRegularFileReason + ")";
  return std::string();
}

void ReportRefusedFile(const char* who, const std::string& fileName, const std::string& reason) {
  Err.Out("%s %s: %s", who, fileName.c_str(), reason.c_str());
}
