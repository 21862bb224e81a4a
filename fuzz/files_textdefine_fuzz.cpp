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
  // CP932 has duplicate codes (NEC-selected and IBM rows) that come back
  // as the preferred code, so valid text is checked on its characters.
  // Bytes that are no characters come back as the same bytes, but may then
  // pair with a neighbour, so they are only checked not to crash.
  const std::u16string wide = ToWide(upToNul);
  bool valid = true;
  for (char16_t c : wide) valid = valid && !(c >= 0xDC00 && c <= 0xDCFF);
  std::string stripped = upToNul;
  StripAtAtSuffix(stripped);
  if (valid) {
    if (ToWide(ToMultiByte(wide)) != wide) std::abort();
    const std::u16string strippedWide = ToWide(stripped);
    if (wide.compare(0, strippedWide.size(), strippedWide) != 0) std::abort();
  }
  std::string cut = StrTruncateBytes(upToNul, static_cast<unsigned>(size % 40));
  if (cut.size() > size % 40) std::abort();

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
