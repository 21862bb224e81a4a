// One rule for every walk over Shift-JIS text: a lead byte and any byte but
// NUL after it are one character, whether CP932 assigns the pair or not.
// (Trimming does not walk: it works on bytes.)
// The table puts the same bytes through every helper that walks text (the
// string helpers, the path helpers, the line reader, the definition reader,
// the text renderers' character walk, the Linux boundary) with the bytes
// that come out; the property test does the same for random bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fs/Codepage.h"
#include "platform/fs/Path.h"
#include "platform/shell/Cp932.h"
#include "testing/Iconv.h"
#include "toveSDK/draw/TextWalk.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/frame/StringHelpers.h"
#include "toveSDK/frame/TextDefine.h"

namespace {

namespace pfs = platform::fs;
using Pieces = std::vector<std::string>;

std::string Hex(const std::string& s) { return tove_testing::HexBytes(s); }

std::string Hex(const Pieces& pieces) {
  std::string out;
  for (const std::string& p : pieces) out += "[" + Hex(p) + "]";
  return out;
}

// The current folder the path helpers resolve against, for one test.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder) : saved_(CFile::GetCurrentFolder()) {
    CFile::SetCurrentFolder(folder);
  }
  ~CurrentFolder() { CFile::SetCurrentFolder(saved_); }

 private:
  std::string saved_;
};

// Takes the accepted values of the keys "k" and 纊 (ED 40, an NEC-selected
// IBM code), and counts the lines it reports as errors.
class ValueReader : public CTextDefineFileConvert {
 public:
  ValueReader() {
    RegisterKey("k", 0, true, false);
    RegisterKey("\xED\x40", 1, true, false);
    SetOutputs(nullptr, &errors_);
  }
  void OnParam(int index, int, std::string& text, bool, bool*) override {
    if (index >= 0) values.push_back(text);
  }
  Pieces Read(const std::string& text) {
    std::istringstream in(text);
    Parse(in, true, false);
    if (!errors_.str().empty()) values.push_back("error");
    return values;
  }
  Pieces values;

 private:
  std::ostringstream errors_;
};

Pieces ReadLines(const std::string& content, int bufferSize) {
  CFile f;
  f.SetMemoryImage(content.data(), static_cast<DWORD>(content.size()));
  Pieces out;
  for (int guard = 0; guard < 64; ++guard) {
    char buffer[64];
    const int rc = f.ReadLine(buffer, bufferSize);
    out.push_back(std::to_string(rc) + (rc == 0 || rc == 2 ? ":" + std::string(buffer) : ""));
    if (rc == 1 || rc == 3) break;
  }
  return out;
}

Pieces WalkForDrawing(const std::string& text) {
  TextWalk walk(text);
  Pieces out;
  int code = 0;
  for (TextWalk::Kind kind; (kind = walk.Next(&code)) != TextWalk::DONE;) {
    if (kind == TextWalk::LINE_END) {
      out.push_back("<line end>");
      continue;
    }
    char bytes[2];
    out.push_back(std::string(bytes, static_cast<std::size_t>(TextWalk::Bytes(code, bytes))));
  }
  return out;
}

// Every helper by name: bytes in, pieces of bytes out.
const std::map<std::string, std::function<Pieces(const std::string&)>>& Helpers() {
  static const std::map<std::string, std::function<Pieces(const std::string&)>> helpers = {
      {"ToWide",
       [](const std::string& s) {
         Pieces out;
         for (char16_t u : ToWide(s)) out.push_back(ToMultiByte(std::u16string(1, u)));
         return out;
       }},
      {"StripAtAtSuffix",
       [](const std::string& s) {
         std::string t = s;
         StripAtAtSuffix(t);
         return Pieces{t};
       }},
      {"StrTruncateBytes 1", [](const std::string& s) { return Pieces{StrTruncateBytes(s, 1)}; }},
      {"StrTruncateBytes 3", [](const std::string& s) { return Pieces{StrTruncateBytes(s, 3)}; }},
      {"StrTrimRight 0x20",
       [](const std::string& s) {
         std::string t = s;
         StrTrimRight(t, 0x20);
         return Pieces{t};
       }},
      {"CharCodeToWide",
       [](const std::string& s) {
         int code = static_cast<unsigned char>(s[0]);
         if (s.size() == 2) code = code << 8 | static_cast<unsigned char>(s[1]);
         const int w = CharCodeToWide(code);
         return Pieces{ToMultiByte(std::u16string(1, static_cast<char16_t>(w & 0xFFFF))),
                       (w >> 16) == 0 ? "converted" : "failed"};
       }},
      {"GetParentFolder",
       [](const std::string& s) {
         std::string t = s;
         const int rc = CFile::GetParentFolder(t);
         return Pieces{std::to_string(rc), t};
       }},
      {"GetFileName", [](const std::string& s) { return Pieces{CFile::GetFileName(s)}; }},
      {"GetSuffix", [](const std::string& s) { return Pieces{CFile::GetSuffix(s)}; }},
      {"ToLowerSJIS",
       [](const std::string& s) {
         std::string t = s;
         CFile::ToLowerSJIS(t);
         return Pieces{t};
       }},
      {"MakeAbsolutePath in C:\\g\\",
       [](const std::string& s) {
         CurrentFolder folder("C:\\g\\");
         return Pieces{CFile::MakeAbsolutePath(s)};
       }},
      {"SetCurrentFolder",
       [](const std::string& s) {
         CurrentFolder folder(s);
         return Pieces{CFile::GetCurrentFolder()};
       }},
      {"ReadLine buffer 3", [](const std::string& s) { return ReadLines(s, 3); }},
      {"ReadLine buffer 16", [](const std::string& s) { return ReadLines(s, 16); }},
      {"definition key", [](const std::string& s) { return Pieces{CTextDefineFileConvert::FoldKey(s)}; }},
      {"definition values", [](const std::string& s) { return ValueReader().Read(s); }},
      {"drawing walk", WalkForDrawing},
      {"ToNativePath", [](const std::string& s) { return Pieces{pfs::ToNativePath(s, false)}; }},
      {"FromNativePath", [](const std::string& s) { return Pieces{pfs::FromNativePath(s)}; }},
      {"Cp932ToUtf8 keep", [](const std::string& s) { return Pieces{pfs::Cp932ToUtf8(s)}; }},
      {"Cp932ToUtf8 replace",
       [](const std::string& s) { return Pieces{pfs::Cp932ToUtf8(s, pfs::BadInput::kReplace)}; }},
      {"installer SjisUpper", [](const std::string& s) { return Pieces{tove_shell::SjisUpper(s)}; }},
  };
  return helpers;
}

}  // namespace

// 85 40 is a pair CP932 leaves unassigned; ED 40 and EE EC are NEC-selected
// IBM codes (iconv writes their characters back as FA 5C and FC 4B); 83 is a
// lead byte (ソ is 83 5C).
TEST(ShiftJisWalk, EveryHelperTakesALeadByteAndItsNextByteAsOneCharacter) {
  const struct Row {
    const char* helper;
    std::string in;
    Pieces out;
  } rows[] = {
      // An unassigned pair is one character, of two bytes.
      {"ToWide", "\x85\x40\x40x", {"\x85\x40", "@", "x"}},
      {"ToWide", "a\x83", {"a", "\x83"}},  // a lead byte alone at the end
      {"StripAtAtSuffix", "\x85\x40\x40", {"\x85\x40\x40"}},
      {"StripAtAtSuffix", "\x85\x40\x40\x40\x40z", {"\x85\x40"}},
      {"StrTruncateBytes 1", "\x85\x40", {""}},
      {"StrTruncateBytes 3", "\x85\x40\x85\x40", {"\x85\x40"}},
      // Cutting helpers give back the bytes they keep as they were.
      {"StripAtAtSuffix", "\xED\x40\xEE\xEC@@x", {"\xED\x40\xEE\xEC"}},
      {"StripAtAtSuffix", "\xED\x40\xEE\xEC", {"\xED\x40\xEE\xEC"}},
      {"StrTruncateBytes 3", "\xED\x40\xEE\xEC", {"\xED\x40"}},
      // Trimming alone works on bytes (no second byte is ever that low): a
      // stray lead byte does not keep the CR after it.
      {"StrTrimRight 0x20", "a\x83\r", {"a\x83"}},
      {"StrTrimRight 0x20", "\xED\x40 \r\n", {"\xED\x40"}},
      // A code's bytes convert as a text: its first character counts.
      {"CharCodeToWide", "AB", {"A", "converted"}},
      {"CharCodeToWide", "\x83\x5C", {"\x83\x5C", "converted"}},
      {"CharCodeToWide", "\x81\x20", {"\x81\x20", "failed"}},
      // Path helpers.
      {"GetParentFolder", "\\\\srv\\", {"1", "\\\\srv\\"}},
      {"GetParentFolder", "a\\b\\\x83", {"0", "a\\"}},  // an unfinished character is no separator
      {"GetParentFolder", "a\\\x83", {"1", "a\\\x83"}},
      {"GetParentFolder", "a\\\x85\\b", {"0", "a\\"}},  // 85 5C is a character
      {"GetFileName", "x\\\x85\\b", {"\x85\\b"}},
      {"GetSuffix", "f.t\x85.", {"t\x85."}},
      {"ToLowerSJIS", "A\x85\x41Z\x80\x42", {"a\x85\x41z\x80\x42"}},  // 0x80 leads here
      {"MakeAbsolutePath in C:\\g\\", "x\x85/y", {"C:\\g\\x\x85/y"}},
      {"MakeAbsolutePath in C:\\g\\", "\x85:x/y", {"C:\\g\\\x85:x\\y"}},  // 85 3A is no drive colon
      {"SetCurrentFolder", "Z:\\\x83\x5C", {"Z:\\\x83\x5C\\"}},  // ソ still gets its separator
      {"SetCurrentFolder", "\"Z:\\d\x85.", {"Z:\\d\x85.\\"}},   // no '.': no program name to cut
      // The line reader.
      {"ReadLine buffer 16", "a\x83\r\nb\r\ncd", {"0:a\x83\r\nb", "0:cd", "1"}},
      {"ReadLine buffer 3", "a\x83\x40\x62\r\n", {"2:a", "2:\x83\x40", "0:b", "1"}},
      // The definition reader.
      {"definition key", "K\x85\x41", {"k\x85\x41"}},
      {"definition key", "\xED\x40X", {"\xED\x40x"}},
      {"definition values", "k=\x85//c", {"\x85//c"}},
      {"definition values", "k=\x83\nx", {"\x83\nx"}},
      {"definition values", "\xED\x40=v", {"v"}},
      // The text renderers' character walk: 85 7C is no markup bar.
      {"drawing walk", "\x85\x7Cx\n", {"\x85\x7C", "x", "<line end>", "<line end>"}},
      {"drawing walk", "\x83\n", {"\x83\n", "<line end>"}},
      // The Linux boundary.
      {"ToNativePath", "a\\\x85\\b", {"a/\x85\\b"}},
      // A Linux name's lone lead byte becomes a name escape of its own (85
      // 85): the '/' after it is still a separator.
      {"FromNativePath", "/t/\x85/x", {"Z:\\t\\\x85\x85\\x"}},
      {"Cp932ToUtf8 keep", "\x85\x40x", {"\x85\x40x"}},
      {"Cp932ToUtf8 replace", "\x85\x40x", {"?x"}},
      {"installer SjisUpper", "a\x85\x61", {"A\x85\x61"}},
  };
  for (const Row& row : rows) {
    const auto helper = Helpers().find(row.helper);
    ASSERT_NE(helper, Helpers().end()) << row.helper;
    const Pieces out = helper->second(row.in);
    EXPECT_EQ(out, row.out) << row.helper << " of " << Hex(row.in) << ": " << Hex(out) << " for "
                            << Hex(row.out);
  }
}

namespace {

// The characters of a text by the one walker: their start offsets, with the
// text's end as the last entry.
std::vector<std::size_t> Starts(const std::string& s, pfs::LeadBytes lead = pfs::LeadBytes::kCp932) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); i += pfs::CharLength(s, i, lead)) starts.push_back(i);
  starts.push_back(s.size());
  return starts;
}

bool IsStart(const std::vector<std::size_t>& starts, std::size_t at) {
  return std::binary_search(starts.begin(), starts.end(), at);
}

// Byte strings rich in what the walk decides on: lead bytes (of CP932 and
// of the path scanner), the NEC-selected IBM rows, ASCII signs that are
// also second bytes, control bytes, NUL.
std::string RandomText(std::mt19937& rng) {
  static const unsigned char kBytes[] = {0x81, 0x83, 0x85, 0x9F, 0xE0, 0xED, 0xEE, 0xFC, 0x80, 0xA0, 0xB1,
                                         0xFD, 0xFF, '@',  '\\', '/',  '.',  ':',  '|',  '=',  ',',  'A',
                                         'Z',  'z',  ' ',  '\r', '\n', '\t', 0x40, 0x5C, 0x7C, 0x00};
  std::uniform_int_distribution<int> length(0, 24), pick(0, sizeof kBytes - 1), any(0, 255), coin(0, 3);
  std::string s;
  for (int n = length(rng); n > 0; --n) {
    s += static_cast<char>(coin(rng) == 0 ? any(rng) : kBytes[pick(rng)]);
  }
  return s;
}

// A string helper that keeps a prefix: it ends on a character.
void ExpectPrefixOnCharacter(const std::string& in, const std::string& out, const char* what) {
  ASSERT_LE(out.size(), in.size()) << what << " " << Hex(in);
  EXPECT_EQ(in.compare(0, out.size(), out), 0) << what << " " << Hex(in);
  EXPECT_TRUE(IsStart(Starts(in), out.size())) << what << " splits a pair: " << Hex(in);
}

// Each byte is kept, or it is an ASCII capital that is a character of its
// own (by `lead`) and changes to `to(byte)`.
void ExpectOnlyLettersChanged(const std::string& in, const std::string& out, pfs::LeadBytes lead, char from,
                              char to, const char* what) {
  ASSERT_EQ(out.size(), in.size()) << what;
  const std::vector<std::size_t> starts = Starts(in, lead);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const bool letter = in[i] >= from && in[i] <= from + 25 && pfs::CharLength(in, i, lead) == 1 && IsStart(starts, i);
    EXPECT_EQ(out[i], letter ? static_cast<char>(in[i] - from + to) : in[i]) << what << " " << Hex(in) << " at " << i;
  }
}

}  // namespace

// For random bytes every helper leaves each byte as it was or changes it
// only where its rule says, and never splits a pair; the wide units of the
// assigned characters are iconv's.
TEST(ShiftJisWalk, RandomBytesKeepTheirCharacters) {
  CurrentFolder folder("C:\\g\\d\\");
  std::mt19937 rng(27);
  std::set<std::string> assigned;  // two-byte and single characters iconv must agree on
  for (int round = 0; round < 3000; ++round) {
    const std::string raw = RandomText(rng);
    const std::string text = raw.substr(0, raw.find('\0'));  // the C-string helpers stop at a NUL
    const std::vector<std::size_t> starts = Starts(text);

    // Wide text: one unit per character; it converts back to the same
    // bytes, or for a duplicate code to the code iconv prefers, which is
    // the same character.
    const std::u16string wide = ToWide(text);
    ASSERT_EQ(wide.size() + 1, starts.size()) << Hex(text);
    for (std::size_t c = 0; c < wide.size(); ++c) {
      const std::string original = text.substr(starts[c], starts[c + 1] - starts[c]);
      const std::string back = ToMultiByte(std::u16string(1, wide[c]));
      if (pfs::IsCp932Escape(wide[c])) {
        EXPECT_EQ(back, original) << Hex(text);
      } else {
        EXPECT_EQ(back.size(), original.size()) << Hex(text);
        EXPECT_EQ(ToWide(back), std::u16string(1, wide[c])) << Hex(text);
        if (original[0] != '\0') assigned.insert(original);
      }
    }

    // The renderers' walk: the same characters, line feeds as line ends.
    {
      TextWalk walk(text);
      std::size_t c = 0;
      int code = 0;
      for (TextWalk::Kind kind; (kind = walk.Next(&code)) != TextWalk::DONE;) {
        if (c == wide.size()) {
          EXPECT_EQ(kind, TextWalk::LINE_END) << "the end of the text";
          ++c;
          continue;
        }
        ASSERT_LT(c, wide.size()) << Hex(text);
        char bytes[2];
        const std::size_t n = kind == TextWalk::LINE_END ? 1 : static_cast<std::size_t>(TextWalk::Bytes(code, bytes));
        EXPECT_EQ(n, starts[c + 1] - starts[c]) << Hex(text);
        EXPECT_EQ(kind == TextWalk::LINE_END, text.compare(starts[c], starts[c + 1] - starts[c], "\n") == 0);
        ++c;
      }
      EXPECT_EQ(c, wide.size() + 1) << Hex(text);
    }

    // Cutting: the kept bytes are a prefix that ends on a character.
    std::string stripped = raw;
    StripAtAtSuffix(stripped);
    ExpectPrefixOnCharacter(text, stripped, "StripAtAtSuffix");
    const std::size_t mark = pfs::FindChars(text, "@@");
    EXPECT_EQ(stripped.size(), mark == std::string::npos ? text.size() : mark) << Hex(text);
    for (unsigned budget = 0; budget < 6; ++budget) {
      const std::string cut = StrTruncateBytes(raw, budget);
      ExpectPrefixOnCharacter(text, cut, "StrTruncateBytes");
      EXPECT_LE(cut.size(), budget);
      if (cut.size() < text.size()) {
        const std::size_t next = pfs::CharLength(text, cut.size());
        EXPECT_GT(cut.size() + next, budget) << "StrTruncateBytes stopped early: " << Hex(text);
      }
    }

    // Trimming works on bytes: it takes away exactly the bytes up to the
    // bound at either end (no second byte of a character is that low).
    {
      std::string right = raw, left = raw;
      StrTrimRight(right, 0x20);
      StrTrimLeft(left, 0x20);
      std::size_t end = raw.size(), begin = 0;
      while (end > 0 && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
      while (begin < raw.size() && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
      EXPECT_EQ(right, raw.substr(0, end)) << "StrTrimRight " << Hex(raw);
      EXPECT_EQ(left, raw.substr(begin)) << "StrTrimLeft " << Hex(raw);
    }

    // Case folding: only capitals that are characters of their own.
    std::string lower = raw;
    CFile::ToLowerSJIS(lower);
    ExpectOnlyLettersChanged(raw, lower, pfs::LeadBytes::kPathScan, 'A', 'a', "ToLowerSJIS");
    ExpectOnlyLettersChanged(raw, CTextDefineFileConvert::FoldKey(raw), pfs::LeadBytes::kCp932, 'A', 'a', "FoldKey");
    ExpectOnlyLettersChanged(raw, tove_shell::SjisUpper(raw), pfs::LeadBytes::kCp932, 'a', 'A', "SjisUpper");

    // Names and suffixes start after a separator or '.' of its own.
    const std::string name = CFile::GetFileName(text);
    const std::size_t nameAt = text.size() - name.size();
    EXPECT_EQ(text.compare(nameAt, name.size(), name), 0);
    EXPECT_TRUE(IsStart(starts, nameAt)) << "GetFileName " << Hex(text);
    if (nameAt > 0) {
      EXPECT_TRUE(IsStart(starts, nameAt - 1) && (text[nameAt - 1] == '\\' || text[nameAt - 1] == '/')) << Hex(text);
    }
    for (std::size_t i : Starts(name)) {
      if (i < name.size() && pfs::CharLength(name, i) == 1) {
        EXPECT_TRUE(name[i] != '\\' && name[i] != '/');
      }
    }
    const std::string suffix = CFile::GetSuffix(text);
    if (!suffix.empty()) {
      EXPECT_EQ(name.compare(name.size() - suffix.size(), suffix.size(), suffix), 0);
      EXPECT_EQ(name[name.size() - suffix.size() - 1], '.') << Hex(text);
      EXPECT_TRUE(IsStart(Starts(name), name.size() - suffix.size() - 1)) << "GetSuffix " << Hex(text);
    }

    // The folder part ends on a separator of its own, or is the path with
    // one added, or the path stays.
    std::string parent = text;
    const int rc = CFile::GetParentFolder(parent);
    const std::vector<std::size_t> scanStarts = Starts(text, pfs::LeadBytes::kPathScan);
    if (rc == 1) {
      EXPECT_EQ(parent, text);
    } else if (parent.size() > text.size()) {
      EXPECT_EQ(parent, text + "\\");
    } else {
      ASSERT_FALSE(parent.empty()) << Hex(text);
      ExpectPrefixOnCharacter(text, parent, "GetParentFolder");
      EXPECT_TRUE(IsStart(scanStarts, parent.size() - 1) &&
                  (parent.back() == '\\' || parent.back() == '/'))
          << "GetParentFolder " << Hex(text);
    }

    // Absolute paths: only a '/' of its own becomes '\'.
    const std::string absolute = CFile::MakeAbsolutePath(text);
    const bool plainRelative = pfs::FindChars(text, ":") == std::string::npos &&
                               (text.empty() || (text[0] != '.' && text[0] != '\\' && text[0] != '/'));
    if (plainRelative) {
      ASSERT_EQ(absolute.size(), 7 + text.size()) << Hex(text);
      EXPECT_EQ(absolute.compare(0, 7, "C:\\g\\d\\"), 0);
      for (std::size_t i = 0; i < text.size(); ++i) {
        const bool slash = text[i] == '/' && IsStart(starts, i);
        EXPECT_EQ(absolute[7 + i], slash ? '\\' : text[i]) << "MakeAbsolutePath " << Hex(text);
      }
    }

    // The line reader: the pieces and their CR LF make up the content, and
    // a piece cut by a small buffer ends on a character.
    {
      std::string content = raw;
      for (char& ch : content) {
        if (ch == '\0') ch = 'x';  // a line is a C string
      }
      const std::vector<std::size_t> contentStarts = Starts(content);
      CFile f;
      f.SetMemoryImage(content.data(), static_cast<DWORD>(content.size()));
      std::size_t at = 0;
      for (int guard = 0; guard < 100; ++guard) {
        char buffer[4];
        const int lineRc = f.ReadLine(buffer, sizeof buffer);
        if (lineRc == 1) break;
        ASSERT_TRUE(lineRc == 0 || lineRc == 2) << Hex(content);
        const std::string piece(buffer);
        ASSERT_EQ(content.compare(at, piece.size(), piece), 0) << Hex(content);
        at += piece.size();
        EXPECT_TRUE(IsStart(contentStarts, at)) << "ReadLine splits a pair: " << Hex(content);
        if (lineRc == 0) {
          EXPECT_TRUE(at == content.size() || content.compare(at, 2, "\r\n") == 0) << Hex(content);
          at = std::min(at + 2, content.size());
        }
      }
      EXPECT_GE(at + 1, content.size()) << "ReadLine left more than the one-byte tail: " << Hex(content);
    }
  }

  // The wide units of every assigned character met are iconv's.
  std::string bytes;
  std::string units;
  for (const std::string& c : assigned) {
    bytes += c;
    const char16_t u = ToWide(c)[0];
    units += static_cast<char>(u & 0xFF);
    units += static_cast<char>(u >> 8);
  }
  ASSERT_GT(assigned.size(), 100u);
  EXPECT_EQ(tove_testing::Iconv(bytes, "CP932", "UTF-16LE"), units);
}
