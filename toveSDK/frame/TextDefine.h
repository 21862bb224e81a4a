// Base reader of the game's definition files: blocks of "key = value" lines
// separated by empty lines, one record per block.
//
// The base reads and prepares lines, strips "//" comments, recognises the
// registered keys (folded to small ASCII letters), turns numeric values into
// numbers (decimal or a registered symbol), checks that a block holds every
// required key and reports each problem with its file and line. A derived
// reader gives the keys their meaning in OnParam, which is called:
//   (-2) then (-3) at the start of every parse: reset the record, clear all;
//   (index) once per accepted key line, in file order;
//   (-1, registration number) then (-2) at the end of a complete block;
//   (-2) alone after a block dropped for missing keys.
// Messages go to the report and error outputs; both discard what they get
// unless Convert opened them or SetOutputs attached a stream.
#pragma once

#include <fstream>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class CTextDefineFileConvert {
 public:
  // Special indexes of OnParam.
  static constexpr int kCommit = -1;
  static constexpr int kReset = -2;
  static constexpr int kClearAll = -3;

  CTextDefineFileConvert();
  virtual ~CTextDefineFileConvert();
  CTextDefineFileConvert(const CTextDefineFileConvert&) = delete;
  CTextDefineFileConvert& operator=(const CTextDefineFileConvert&) = delete;

  // Reads the series of files folder + pattern ("%u" numbers the files,
  // from 1 or from the file-number list) and appends the report and errors
  // to outputBase + ".txt" and outputBase + "Error.txt".
  virtual void Convert(const std::string& folder, const std::string& pattern, const std::string& outputBase,
                       bool commentsAllowed, bool checkOnly);
  // One accepted key line or a special call. `text` is the value (for a
  // numeric key, what follows the first comma); `present` points at the
  // key's present flag (a scratch flag for the special calls).
  virtual void OnParam(int index, int number, std::string& text, bool valueEmpty, bool* present) = 0;
  virtual void OnBegin(const std::string& folder, const std::string& pattern, const std::string& outputBase,
                       bool checkOnly);
  virtual void OnEnd(const std::string& folder, const std::string& pattern, const std::string& outputBase,
                     bool checkOnly);
  // Location of the block start line, the text and a line feed, to the error output.
  virtual void Error(const std::string& text);
  // "［警告］", location of the block start line, " の登録データ\n", the text and
  // a line feed, to the report output.
  virtual void Warning(const std::string& text);
  // Total number of lines of the series Convert would read.
  virtual int CountLines(const std::string& folder, const std::string& pattern);

  // Adds or replaces a key; keys are registered in small letters.
  void RegisterKey(const std::string& name, int index, bool optional, bool numeric);
  void RegisterSymbol(const std::string& name, int value);
  void Parse(std::istream& input, bool commentsAllowed, bool checkOnly);
  // The same from text in memory (read in place, not copied).
  void Parse(std::string_view text, bool commentsAllowed, bool checkOnly);

  // A line's key as it is matched: ASCII capitals become small letters,
  // character by character, so no second byte changes and every other
  // byte stays as it is.
  static std::string FoldKey(const std::string& key);
  // Splits at the first comma: first gets what precedes it, rest keeps what
  // follows (empty without a comma); bytes up to 0x20 are trimmed from both
  // ends of first and the start of rest.
  static void SplitFirst(std::string& first, std::string& rest);
  // Decimal integer filling the whole text, or a registered symbol; an empty
  // text is 0. False (and, unless quiet, an error message) otherwise.
  bool ParseNumber(const std::string& text, int& number, bool quiet);
  // Time, line feed, "ファイル \"name\" Line = n"; the current line when line < 0.
  void GetLocation(std::string& out, int line);

  void SetRegistNumber(int number) { m_registNumber = number; }
  int GetRegistNumber() const { return m_registNumber; }
  void SetFileName(const std::string& name) { m_fileName = name; }
  const std::string& GetFileName() const { return m_fileName; }
  int GetFileNumber() const { return m_fileNumber; }
  void SetFileNumbers(const std::vector<int>& numbers) { m_fileNumbers = numbers; }
  // Attaches streams for the report and the errors (null: discard). Convert
  // replaces them with its files and closes them when done.
  void SetOutputs(std::ostream* report, std::ostream* error);

 protected:
  struct KeyEntry {
    int index = 0;
    bool present = false;
    bool optional = false;
    bool numeric = false;
  };

  void Report(const std::string& text);
  void ErrorOut(const std::string& text);
  // The location of that line (the current one when line < 0) and the text,
  // to the error output.
  void ErrorAt(int line, const std::string& text);
  void CloseOutputs();

  std::map<std::string, KeyEntry> m_keys;
  std::map<std::string, int> m_symbols;
  int m_registNumber = 0;
  std::string m_fileName;
  int m_fileNumber = 0;
  int m_line = 0;
  int m_blockStartLine = 0;
  std::vector<int> m_fileNumbers;

 private:
  bool NextFile(const std::string& folder, const std::string& pattern, bool numbered, int n, std::string& path);
  void EndBlock(bool checkOnly);

  std::ofstream m_reportFile;
  std::ofstream m_errorFile;
  std::ostream* m_report = nullptr;
  std::ostream* m_error = nullptr;
};

// The local time as "Y/M/D h:m:s" without leading zeros.
std::string TextDefineTimeText();
