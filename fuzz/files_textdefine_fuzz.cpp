// Definition files are text made by hand: any bytes must parse to records
// or located messages, never outside a buffer, and the Shift-JIS helpers
// the reader stands on must keep every character through a wide round trip.
#include "toveSDK/frame/File.h"
#include "toveSDK/frame/StringHelpers.h"
#include "toveSDK/frame/TextDefine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

class Reader : public CTextDefineFileConvert {
 public:
  Reader() {
    RegisterKey("name", 0, false, false);
    RegisterKey("level", 1, false, true);
    RegisterKey("hp", 2, true, true);
    RegisterKey("アイテム", 3, true, false);
    RegisterSymbol("FIRE", 3);
    SetFileName("fuzz.txt");
    SetOutputs(&report, &errors);
  }
  void OnParam(int index, int, std::string& text, bool, bool* present) override {
    if (!present) std::abort();
    if (index >= 0) {
      std::string first;
      std::string rest = text;
      SplitFirst(first, rest);
      int n;
      ParseNumber(first, n, false);
    }
  }
  std::ostringstream report, errors;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    Reader r;
    std::istringstream in(text);
    r.SetRegistNumber(1);
    r.Parse(in, (size & 1) != 0, (size & 2) != 0);
  }
  std::string upToNul(text.c_str());
  // Every character comes back through wide text: bytes that are no CP932
  // character as the same bytes, a duplicate code (NEC-selected and IBM
  // rows) as the code iconv prefers, which is the same character.
  const std::u16string wide = ToWide(upToNul);
  if (ToWide(ToMultiByte(wide)) != wide) std::abort();
  // The helpers that cut keep a byte-for-byte prefix.
  std::string stripped = upToNul;
  StripAtAtSuffix(stripped);
  if (upToNul.compare(0, stripped.size(), stripped) != 0) std::abort();
  std::string cut = StrTruncateBytes(upToNul, static_cast<unsigned>(size % 40));
  if (cut.size() > size % 40 || upToNul.compare(0, cut.size(), cut) != 0) std::abort();

  CFile f;
  f.SetMemoryImage(data, static_cast<DWORD>(size));
  char line[32];
  int guard = 0;
  while (f.ReadLine(line, sizeof line) != 1 && ++guard < 100000) {
  }
  std::string path = upToNul;
  CFile::GetParentFolder(path);
  CFile::GetFileName(upToNul);
  CFile::GetSuffix(upToNul);
  return 0;
}
