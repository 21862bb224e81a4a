// Whole-file reading with archive fallback and descrambling, writing,
// temporary copies, text streams, and the program's path rules.
//
// A file is read as a plain file first; when it is missing, the archive
// that stands for its folder (data\etc\ -> data\etc.dat) is searched for a
// member of the same name. Content that starts with "TPK1" is descrambled
// in place and the tag hidden from the caller.
//
// Paths are Shift-JIS byte strings with '\' or '/' separators; relative
// names resolve against the cached current folder (see MakeAbsolutePath).
#pragma once

#include "platform/core/wintypes.h"

#include <cstdio>
#include <string>
#include <vector>

// Archive format: "tovepack" (kind 1, 40-byte entries) or "tovepkEx"
// (kind 2, 44-byte entries: packed members when stored size != size),
// a 32-bit entry count, then the entries; integers little-endian.
namespace tove_pack {
inline constexpr char kMagicPlain[9] = "tovepack";
inline constexpr char kMagicPacked[9] = "tovepkEx";
constexpr int kMagicSize = 8;
constexpr int kHeaderSize = 12;
constexpr int kNameSize = 32;
constexpr int kEntrySizePlain = 40;
constexpr int kEntrySizePacked = 44;

struct Entry {
  std::string name;  // as stored (up to 32 bytes)
  DWORD offset = 0;
  DWORD size = 0;    // unpacked size
  DWORD stored = 0;  // bytes in the archive (== size for kind 1)
};

// 1 or 2 for the two magics, 0 for anything else.
int KindOfMagic(const char magic[8]);
// Reads one entry of the given kind from its bytes.
Entry ParseEntry(const BYTE* bytes, int kind);
DWORD ReadLE32(const BYTE* p);
void WriteLE32(BYTE* p, DWORD v);
// Largest output an LZSS stream of `stored` bytes can give.
unsigned long long MaxUnpacked(DWORD stored);
// The one size check of every archive reader, made before anything is
// allocated: the member's stored bytes lie inside an archive of
// archiveSize bytes, and a packed member claims no more than its stored
// bytes can unpack to.
bool EntryFits(const Entry& e, unsigned long long archiveSize);

// The one reading of an entry table, shared by CFile, the folder walk and
// the tools: entries in file order, as far as they lie wholly inside the
// archive (the cut). The table also ends where it would run into the
// bytes of a member listed before it, whatever the count says: a table
// never goes on into member data, so an archive whose count alone is wrong
// (raised by one entry or past the end) keeps every entry it really has.
//
// The scan tells a damaged table from a sound one that simply lacks a
// name. Damaged: an entry read does not fit the archive (EntryFits), or the
// count runs past the end and the entries go on up to the cut without
// meeting member bytes (the archive is cut inside its table). Bytes that
// are no table (noise after the header) give entries whose offsets and
// sizes point outside the archive, so they are told as damage.
class TableScan {
 public:
  TableScan() = default;
  // header: the archive's first kHeaderSize bytes (only read when the
  // archive is that long); archiveSize: the whole archive in bytes.
  TableScan(const BYTE* header, unsigned long long archiveSize);

  int Kind() const { return m_kind; }  // 1, 2, or 0: no archive
  size_t EntrySize() const { return m_kind == 2 ? kEntrySizePacked : kEntrySizePlain; }
  DWORD Count() const { return m_count; }
  // The count claims more entries than lie inside the archive.
  bool CountRunsPast() const { return m_kind != 0 && m_count > m_room; }
  // Whether there is a next entry to read; its bytes start at NextOffset().
  bool More() const;
  unsigned long long NextOffset() const;
  // Takes the next entry's EntrySize() bytes (read at NextOffset()).
  Entry Take(const BYTE* bytes);
  // Once More() is false: whether the table read is damaged, and why
  // (Shift-JIS, for the reader's report; empty when it is sound).
  bool Damaged() const { return !Damage().empty(); }
  std::string Damage() const;

 private:
  bool RunsIntoMemberBytes() const;

  int m_kind = 0;
  unsigned long long m_size = 0;
  DWORD m_count = 0;
  unsigned long long m_room = 0;  // entries wholly inside the archive
  DWORD m_taken = 0;
  DWORD m_firstMisfit = 0;  // 1-based number of the first entry that does not fit; 0 none
  unsigned long long m_dataStart = ~0ull;  // lowest offset of member bytes listed so far
};

// Size of an open file in bytes, or -1; leaves it positioned at its start.
long long FileSizeOf(std::FILE* f);

// Reads the header and entry table of a whole archive in memory (the
// tools, which refuse a damaged archive whole) with the scan above. 0 done:
// kind and table filled; 1 no archive; 2 the count claims more entries
// than lie inside the archive (they would run past its end; nothing is
// read); 3 an entry fails EntryFits (the table ends with it); 4 the count
// claims more entries than the table holds: the entries fit in the
// archive, but the table ends at member bytes before the count (the table
// holds the entries read).
int ParseTable(const BYTE* data, size_t size, int& kind, std::vector<Entry>& table);
}  // namespace tove_pack

// Writing archives (the tools and the data generator; the game only reads).
namespace tove_pack {
struct Member {
  std::string name;         // Shift-JIS, no folder part, 1 to 32 bytes
  std::vector<BYTE> bytes;  // as they are read back (scrambled content stays scrambled)
};
// Builds an archive of the members, in the order given (entries first, then
// the member bytes in the same order). With `packed` the magic is "tovepkEx"
// and each member is stored LZSS-packed when that makes it smaller;
// otherwise "tovepack". 0 done; 1 a name is empty or longer than 32 bytes;
// 2 the archive would not fit 32-bit offsets. `archive` is replaced.
int PackArchive(const std::vector<Member>& members, bool packed, std::vector<BYTE>& archive);
}  // namespace tove_pack

// Scrambled data: "TPK1" and then every byte b stored as
// swap-halves(b XOR kScrambleKey).
namespace tove_pack {
inline constexpr char kScrambleTag[5] = "TPK1";
constexpr BYTE kScrambleKey = 0xA7;
// Descrambles in place: swap the 4-bit halves, then exclusive-or the key.
void Descramble(BYTE* data, size_t size);
// The producer's inverse: exclusive-or the key, then swap the halves.
void Scramble(BYTE* data, size_t size);
}  // namespace tove_pack

class CFile {
 public:
  CFile();
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Reading. Results: -1 empty name, 0 read, 1 not found (no plain file and
  // no archive member; IsReadMissing is false when the archive is there but
  // damaged, such as a name not in a damaged entry table), 2 size unknown,
  // 3 no memory, 4 read or unpack failed (also a member that does not fit
  // its archive, or packed bytes that do not unpack to the member's size),
  // 5 close failed. (6, a bad memory-image
  // name, no longer occurs: a name is always a file name, since names come
  // from save files and other players.)
  int Read(const std::string& name);
  int ReadDirect(const std::string& name);
  // Why the last read failed, for the caller's report (Shift-JIS; empty
  // after a read that worked): "ファイルがない" when the file is nowhere,
  // else what stood in the way, such as "開けない (not a regular file)" or
  // "data/define.datが壊れている (...)" for the archive standing for the
  // folder.
  const std::string& GetReadFault() const { return m_fault; }
  // True when the last read failed only because the file is nowhere: no
  // plain file, and no archive or a sound archive without the member (see
  // tove_pack::TableScan for what makes a table sound).
  // False for a file or an archive that is there but could not be used.
  bool IsReadMissing() const { return m_missing; }
  // Hands in a block of memory the object does not own, as if read (no tag
  // test). For the program's own use; names never select this.
  int SetMemoryImage(const void* data, DWORD size);

  void* GetMemory() const;     // content, past the tag when tagged; null when none
  DWORD GetSize() const;       // content length, without the tag
  std::string GetName() const { return m_name; }
  std::string GetSuffix() const { return GetSuffix(m_name); }
  bool IsFromArchive() const { return m_fromArchive; }
  bool IsTagged() const { return m_tagged; }
  void* Rewind();
  // 0 a line was copied, 1 no more lines, 2 the line did not fit (the rest
  // comes with the next call; a two-byte character is never split), 3 no
  // content. Lines end with a CR LF that is not part of a character.
  int ReadLine(char* buffer, int bufferSize);
  int Close();

  // Writing.
  int Write(const std::string& name);
  // 0 written, 1 could not be created, 2 write failed, 3 close failed.
  static int WriteBuffer(const std::string& name, const void* buffer, DWORD size);
  // 0 GetName() now names a file holding the content, 1 no content,
  // 2 no temporary file. The content leaves memory.
  int CreateTemporary();
  // Text stream with a C stdio mode ("aw+" ...): 0 opened, 1 failed.
  int Open(const std::string& name, const char* mode);
  // Writes the text as it stands: 0 written, 1 stream error, -1 no stream.
  int Out(const char* text);
  int Out(const std::string& text) { return Out(text.c_str()); }

  // Path operations (Shift-JIS, walked by character: a second byte such as
  // the 0x5C of ソ is never a separator, '.' or ':').
  static std::string MakeAbsolutePath(const std::string& name);
  // Cuts the path to its folder part: 0 done, 1 none (path unchanged). A
  // path ending in a separator or in an unfinished two-byte character is a
  // folder path and gets its parent; a network path keeps "\\server\".
  static int GetParentFolder(std::string& path);
  static std::string GetFileName(const std::string& path);
  static std::string GetSuffix(const std::string& path);
  static void ToLowerSJIS(std::string& text);
  static std::string GetCurrentFolder();
  static void RefreshCurrentFolder();
  static void SetCurrentFolder(const std::string& text);
  static int Delete(const std::string& name);
  // True when a name that came from outside (a save file, another player)
  // names a file inside the game folder: not empty, relative (no leading
  // separator), no ':' (drives, devices such as "CON:"), no ".." component,
  // and nothing that exists under it is a device, pipe or socket.
  static bool IsGameFolderName(const std::string& name);
  // Why a name is not taken by IsGameFolderName (Shift-JIS, for the
  // caller's report): "ゲームのフォルダの外を指す" or
  // "開けない (not a regular file)"; empty when it is taken.
  static std::string GameFolderNameFault(const std::string& name);
  static int MakeTemporaryName(std::string& name);

 private:
  int ReadFromArchive(const std::string& name, const std::string& absolute, std::FILE*& file, DWORD& size,
                      DWORD& stored);

  std::FILE* m_stream = nullptr;
  BYTE* m_data = nullptr;
  DWORD m_size = 0;
  BYTE* m_readPointer = nullptr;
  std::string m_name;
  bool m_tagged = false;
  bool m_temporary = false;
  bool m_fromArchive = false;
  bool m_memoryImage = false;
  std::string m_archiveName;  // the archive the content came from, as the name gave it
  std::string m_fault;
  bool m_missing = false;
};

// Logs a file that was refused, the one form of every such report:
// "<who> <file>: <reason>", for example
// "CSound::Load data/sound/a.wav: Waveファイルでない".
void ReportRefusedFile(const char* who, const std::string& fileName, const std::string& reason);
