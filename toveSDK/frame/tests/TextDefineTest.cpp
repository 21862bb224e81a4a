// The definition-file grammar: blocks, comments, keys, numbers and symbols,
// required keys, registration numbers, and the located messages.
#include "toveSDK/frame/TextDefine.h"

#include "platform/fs/Path.h"
#include "toveSDK/frame/File.h"
#include "testing/TempGameFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string_view>

namespace {

// Records every call as "index:number:text" (+ "!" when the value was empty).
class Recorder : public CTextDefineFileConvert {
 public:
  Recorder() {
    // The third argument marks a key that may be left out, the fourth one whose value is a number.
    // So "name" and "level" are required in each block, and "hp" and the Japanese key are
    // optional.
    RegisterKey("name", 0, false, false);
    RegisterKey("level", 1, false, true);
    RegisterKey("hp", 2, true, true);
    RegisterKey("アイテム", 3, true, false);  // trail bytes 0x41 and 0x43 are 'A' and 'C'
    RegisterSymbol("FIRE", 3);
    // Begins with digits so that a parser which stopped at the first letter would give 12 instead
    // of 99.
    RegisterSymbol("12abc", 99);
    SetFileName("Enemy.txt");
    SetOutputs(&report, &errors);
  }
  void OnParam(int index, int number, std::string& text, bool valueEmpty, bool* present) override {
    // A failed assertion returns from this method, so the call is then missing from the record as
    // well.
    ASSERT_NE(present, nullptr);
    std::string entry = std::to_string(index);
    // Negative indexes are events, not keys. -1 is the commit and carries the registration number;
    // -2 comes at the start and again after each block, whether it was committed or dropped.
    if (index == kCommit || index >= 0) entry += ":" + std::to_string(number);
    if (index >= 0) entry += ":" + text + (valueEmpty ? "!" : "");
    calls.push_back(entry);
  }
  std::string Calls() const {
    std::string s;
    for (const auto& c : calls) s += (s.empty() ? "" : " ") + c;
    return s;
  }
  void Run(const std::string& text, bool comments = true, bool checkOnly = false) {
    std::istringstream in(text);
    // Numbering starts from 1 in each run, which is why the first commit shows as "-1:1".
    SetRegistNumber(1);
    Parse(in, comments, checkOnly);
  }
  std::vector<std::string> calls;
  std::ostringstream report, errors;
};

// Removes the time lines so messages can be compared exactly.
std::string NoTimes(const std::string& s) {
  // The time differs from run to run; its whole line, line feed included, becomes "<t>".
  static const std::regex time("[0-9]+/[0-9]+/[0-9]+ [0-9]+:[0-9]+:[0-9]+\n");
  return std::regex_replace(s, time, "<t>");
}

// Parsing begins with these two events even when the text holds no block. The expected strings in
// the table start with a blank so that they can be appended directly.
const char kStart[] = "-2 -3";

}  // namespace

TEST(TextDefineGrammar, TableOfCases) {
  struct Case {
    const char* what;
    // A std::string and not a plain pointer, because one case has a NUL in the middle and gives
    // its length of 17 explicitly.
    std::string input;
    // In "1:5:x ,y" key 1 got the number 5, and the text is what follows the first comma.
    std::string calls;  // after the opening "-2 -3"
    // Only the error stream is compared. The notice about a dropped block goes to the report
    // stream, so a case that loses a block may still expect nothing here.
    std::string errors;
  } cases[] = {
      {"one block", "name = goblin\nlevel = 5\n", " 0:0:goblin 1:5: -1:1 -2", ""},
      {"last block without empty line", "name=a\nlevel=1", " 0:0:a 1:1: -1:1 -2", ""},
      {"blank line of spaces and tab separates", "name=a\nlevel=1\n \t \nname=b\nlevel=2\n",
       " 0:0:a 1:1: -1:1 -2 0:0:b 1:2: -1:2 -2", ""},
      {"comment line does not separate", "name=a\n// note\nlevel=1\n", " 0:0:a 1:1: -1:1 -2", ""},
      {"key folded, CR LF lines", "NAME = A\r\nLEVEL = 5\r\n", " 0:0:A 1:5: -1:1 -2", ""},
      {"numeric key with text", "name=a\nLevel=5, x ,y\n", " 0:0:a 1:5:x ,y -1:1 -2", ""},
      {"symbol", "name=a\nlevel=FIRE\n", " 0:0:a 1:3: -1:1 -2", ""},
      {"digits then letters are a symbol name", "name=a\nlevel=12abc\n", " 0:0:a 1:99: -1:1 -2", ""},
      {"empty numeric value", "name=a\nlevel=\n", " 0:0:a 1:0:! -1:1 -2", ""},
      {"japanese key with ASCII-looking trail bytes", "name=a\nアイテム=薬草\nlevel=1\n",
       " 0:0:a 3:0:薬草 1:1: -1:1 -2", ""},
      {"comment after value", "name=abc // note\nlevel=1\n", " 0:0:abc 1:1: -1:1 -2", ""},
      {"slashes inside a value cut it", "name=http://x\nlevel=1\n", " 0:0:http: 1:1: -1:1 -2", ""},
      {"optional key missing is fine", "level=2\nname=x\n", " 1:2: 0:0:x -1:1 -2", ""},
      {"line without equals", "name=a\nbroken line\nlevel=1\n", " 0:0:a 1:1: -1:1 -2",
       "<t>ファイル \"Enemy.txt\" Line = 2 で、異常な文字列 \"broken line\" を検出しました。\n"},
      {"unregistered key, folded in the message", "name=a\nColor=red\nlevel=1\n", " 0:0:a 1:1: -1:1 -2",
       "<t>ファイル \"Enemy.txt\" Line = 2 で、異常な文字列 \"color\" を検出しました。\n"},
      {"empty key", "=x\nname=a\nlevel=1\n", " 0:0:a 1:1: -1:1 -2",
       "<t>ファイル \"Enemy.txt\" Line = 1 で、異常な文字列 \"\" を検出しました。\n"},
      {"repeated key keeps the first value", "name=a\nname=b\nlevel=1\n\nname=c\nlevel=2\n",
       " 0:0:a 1:1: -1:1 -2 0:0:c 1:2: -1:2 -2",
       "<t>ファイル \"Enemy.txt\" Line = 2 で、同一ブロック内でのパラメータ再設定が行われました。\n"},
      {"bad number leaves the key missing", "name=a\nlevel=lots\n\nname=b\nlevel=7\n", " 0:0:a -2 0:0:b 1:7: -1:1 -2",
       "<t>ファイル \"Enemy.txt\" Line = 2 で、異常な値 \"lots\" を検出しました。\n"},
      {"hexadecimal is not a number", "name=a\nlevel=0x10\n", " 0:0:a -2",
       "<t>ファイル \"Enemy.txt\" Line = 2 で、異常な値 \"0x10\" を検出しました。\n"},
      {"registnumber sets the next commits", "registnumber = 10\nname=a\nlevel=1\n\nname=b\nlevel=1\n",
       " 0:0:a 1:1: -1:10 -2 0:0:b 1:1: -1:11 -2", ""},
      {"only empty lines and comments", "\n\n// x\n\n", "", ""},
      {"a lead byte takes the line feed after it along", "level=1\nname=a\x83\nb\n",
       " 1:1: 0:0:a\x83\nb -1:1 -2", ""},
      {"a slash as a second byte starts no comment", "name=a\x83//b\nlevel=1\n", " 0:0:a\x83//b 1:1: -1:1 -2", ""},
      {"an equals sign as a second byte splits nothing", "name\x83=x=a\nname=b\nlevel=1\n", " 0:0:b 1:1: -1:1 -2",
       "<t>ファイル \"Enemy.txt\" Line = 1 で、異常な文字列 \"name\x83=x\" を検出しました。\n"},
      {"blanks around a comment", " \t name = a b \t // c = d \nlevel=1\n", " 0:0:a b 1:1: -1:1 -2", ""},
      {"an indented comment line does not separate", "name=a\n \t // x\nlevel=1\n", " 0:0:a 1:1: -1:1 -2", ""},
      {"an equals sign after the comment does not count", "name=a\nlevel // = 1\nlevel=1\n", " 0:0:a 1:1: -1:1 -2",
       "<t>ファイル \"Enemy.txt\" Line = 2 で、異常な文字列 \"level\" を検出しました。\n"},
      {"a lead byte before a NUL stays alone", std::string("name=a\x83\0\nlevel=1\n", 17),
       " 0:0:a\x83 1:1: -1:1 -2", ""},  // the NUL is trimmed from the value's end
  };
  for (const Case& c : cases) {
    // A new recorder for each case, since calls and messages pile up in the object.
    Recorder r;
    r.Run(c.input);
    EXPECT_EQ(r.Calls(), kStart + c.calls) << c.what;
    EXPECT_EQ(NoTimes(r.errors.str()), c.errors) << c.what;
    // The same from the text in memory, and with nowhere to send messages:
    // the records do not depend on either.
    Recorder quiet;
    // Replaces the two streams the constructor had set.
    quiet.SetOutputs(nullptr, nullptr);
    quiet.SetRegistNumber(1);
    quiet.Parse(std::string_view(c.input), true, false);
    EXPECT_EQ(quiet.Calls(), kStart + c.calls) << c.what << " (in memory, no outputs)";
  }
}

TEST(TextDefineGrammar, DroppedBlockIsReportedAndReset) {
  Recorder r;
  r.Run("\nname=a\nhp=3\n\nname=b\nlevel=2\n");
  // The dropped block does not use up a registration number.
  EXPECT_EQ(r.Calls(), "-2 -3 0:0:a 2:3: -2 0:0:b 1:2: -1:1 -2");
  EXPECT_EQ(NoTimes(r.report.str()),
            "［警告］<t>ファイル \"Enemy.txt\" Line = 2 の登録データ\n情報の欠落（level）によって破棄されました。\n\n");
  Recorder two;
  // With both required keys missing, the message lists "level" before "name", although "name" was
  // registered first.
  two.Run("hp=1\n");
  EXPECT_NE(two.report.str().find("情報の欠落（level,name）"), std::string::npos);
}

TEST(TextDefineGrammar, CommentsOffAndCheckOnly) {
  Recorder r;
  // With comments off the slashes are ordinary text and stay in the value.
  r.Run("name=abc // note\nlevel=1\n", false);
  EXPECT_EQ(r.Calls(), "-2 -3 0:0:abc // note 1:1: -1:1 -2");
  Recorder c;
  // Checking reports the keys but makes no commit, so no "-1" appears. The two complete blocks
  // still use up numbers, which moves the next one from 1 to 3.
  c.Run("name=a\nlevel=1\n\nname=b\nlevel=1\n", true, true);
  EXPECT_EQ(c.Calls(), "-2 -3 0:0:a 1:1: -2 0:0:b 1:1: -2");
  EXPECT_EQ(c.GetRegistNumber(), 3);
}

TEST(TextDefineGrammar, RegistnumberReport) {
  Recorder r;
  // The number in front is taken and the "x" after it ignored, which is more lenient than an
  // ordinary numeric key, where "0x10" is refused.
  r.Run("registnumber=-4x\n");
  EXPECT_EQ(r.report.str(), "\n登録番号を -4 に変更しました。\n\n");
  EXPECT_EQ(r.GetRegistNumber(), -4);
}

TEST(TextDefineHelpers, SplitFirstAndParseNumber) {
  // The second string is input and output at once. The part before the comma loses blanks on both
  // sides, the remainder only those in front, so "a, b " keeps its last blank. Without a comma the
  // remainder ends up empty.
  std::string first, rest = " 12 , a, b ";
  CTextDefineFileConvert::SplitFirst(first, rest);
  EXPECT_EQ(first, "12");
  EXPECT_EQ(rest, "a, b ");
  rest = "  only ";
  CTextDefineFileConvert::SplitFirst(first, rest);
  EXPECT_EQ(first, "only");
  EXPECT_EQ(rest, "");
  Recorder r;
  int n = 7;
  // Empty text counts as a valid 0 and overwrites the 7.
  EXPECT_TRUE(r.ParseNumber("", n, false));
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(r.ParseNumber("-15", n, false));
  EXPECT_EQ(n, -15);
  EXPECT_TRUE(r.ParseNumber("FIRE", n, false));
  EXPECT_EQ(n, 3);
  // Symbol names are case-sensitive here, unlike keys. The two failing calls pass true as the last
  // argument, and the error stream must stay empty after them.
  EXPECT_FALSE(r.ParseNumber("fire", n, true));
  // Too large for an int, so it is refused and not wrapped or clamped.
  EXPECT_FALSE(r.ParseNumber("99999999999", n, true));
  EXPECT_EQ(r.errors.str(), "");
}

TEST(TextDefineHelpers, LocationText) {
  Recorder r;
  std::string loc;
  r.GetLocation(loc, 42);
  // The pattern has to match the whole text, so nothing, not even a line feed, may follow the line
  // number.
  EXPECT_TRUE(std::regex_match(loc, std::regex("[0-9]{4}/[0-9]{1,2}/[0-9]{1,2} [0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2}\n"
                                               "ファイル \"Enemy.txt\" Line = 42")))
      << loc;
}

TEST(TextDefineConvert, NumberedSeriesWithReportFiles) {
  namespace stdfs = std::filesystem;
  tove_testing::TempGameFolder game("tove-def");
  const stdfs::path root = game.Path();
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // converter opens it.
  auto put = [&](const char* name, const std::string& text) { std::ofstream(root / name) << text; };
  put("item1.txt", "name=a\nlevel=1\n");
  put("item2.txt", "name=b\nlevel=2\n\nname=c\n");
  // Number 3 is left out on purpose: the series ends at the gap and this file is read only when it
  // is listed.
  put("item4.txt", "name=d\nlevel=4\n");
  std::string folder = platform::fs::FromNativePath(root.string());
  // The base name gets "out.txt" for the report and "outError.txt" for the errors.
  std::string base = folder + "\\out";

  Recorder r;
  r.Convert(folder, "item%u.txt", base, true, false);
  // Numbered from 1 until a file is missing; Convert numbers records from 0.
  EXPECT_EQ(r.Calls(), "-2 -3 0:0:a 1:1: -1:0 -2 -2 -3 0:0:b 1:2: -1:1 -2 0:0:c -2");
  std::ifstream rep(root / "out.txt");
  // The extra parentheses around the first iterator are needed; without them the line would
  // declare a function.
  std::string report((std::istreambuf_iterator<char>(rep)), std::istreambuf_iterator<char>());
  EXPECT_NE(report.find("\nFile = " + folder + "\\item2.txt\n\n"), std::string::npos);
  EXPECT_NE(report.find("情報の欠落（level）"), std::string::npos);
  EXPECT_TRUE(stdfs::exists(root / "outError.txt"));
  // Two lines in the first file and four in the second, the empty one included; the file behind
  // the gap is not counted.
  EXPECT_EQ(r.CountLines(folder, "item%u.txt"), 6);

  // With a list, exactly the listed numbers are read, missing ones skipped.
  Recorder listed;
  // The order of the list is kept, so file 4 comes before file 1, and the missing 3 does not end
  // the run.
  listed.SetFileNumbers({4, 3, 1});
  // The folder ends in a separator this time, and the file must be found all the same.
  listed.Convert(folder + "\\", "item%u.txt", "", true, false);
  EXPECT_EQ(listed.Calls(), "-2 -3 0:0:d 1:4: -1:0 -2 -2 -3 0:0:a 1:1: -1:1 -2");

  // A pattern with another '%' form is read once rather than for ever.
  put("odd%d.txt", "name=z\nlevel=9\n");
  Recorder odd;
  // The file on disk really has "%d" in its name, so the pattern is used unchanged as the file
  // name.
  odd.Convert(folder, "odd%d.txt", "", true, false);
  EXPECT_EQ(odd.Calls(), "-2 -3 0:0:z 1:9: -1:0 -2");
}
