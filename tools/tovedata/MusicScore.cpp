// The score notation of data/music/*.txt, compiled into Standard MIDI Files.
//
// A score is a header (title, tempo, time), melodic parts written in a
// small MML (note letters with lengths, octaves, chords, repeats, bar lines
// that are checked) and at most one drum part written as step patterns.
// data/music/README.md describes the notation for whoever writes songs.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "tools/tovedata/Midi.h"

namespace tove_data {

namespace {

// Turns score text into the bytes of a MIDI file in two passes. The first pass sorts the lines
// into header settings and parts that keep their raw body lines. The second plays the parts one
// after another into a track of their own, using a cursor reader for melodic parts and a pattern
// table with a play list for drums. Tempo changes found in melodic parts are collected in a shared
// list, so the conductor track can be filled in only after the parts are done. Reading stops at
// the first failure, and its message with the line number is what the caller gets.
constexpr int kDivision = 480;  // ticks a quarter note
// Bounds that keep a mistyped repeat count from running away: no song is
// near 500 bars, and no score needs ten million steps to read.
constexpr std::uint32_t kMaxTicks = kDivision * 4 * 500;
// Counted separately in each part. The tick and note limits are not enough, because an empty group
// such as ( )99999 inside other repeats adds neither time nor notes yet still costs steps.
constexpr long kMaxSteps = 10000000;
// Both kinds of part accept 16 nested groups and refuse the 17th. For drums this also bounds the
// recursion of the play list.
constexpr int kMaxDepth = 16;
// Compared with the running total in ScoreInfo, so the limit covers the parts of a score together.
// It is tested between tokens, so one token may overshoot it a little.
constexpr int kMaxNotes = 200000;

struct Line {
  int number;  // 1-based line in the score
  std::string text;
};

// The General MIDI percussion keys the drum patterns name.
const std::map<std::string, int>& DrumKeys() {
  // Built once on the first call and shared afterwards. Callers compare an iterator from one call
  // with end() from another, which works because both calls return the same map.
  static const std::map<std::string, int> keys = {
      {"kick", 36},  {"kick2", 35},   {"snare", 38}, {"snare2", 40}, {"rim", 37},    {"clap", 39},
      {"hat", 42},   {"phat", 44},    {"ohat", 46},  {"crash", 49},  {"crash2", 57}, {"ride", 51},
      {"bell", 53},  {"splash", 55},  {"china", 52}, {"tom1", 50},   {"tom2", 48},   {"tom3", 47},
      {"tom4", 45},  {"tom5", 43},    {"tom6", 41},  {"tamb", 54},   {"cowbell", 56}, {"shaker", 70},
      {"cabasa", 69}, {"tri", 81},    {"tri0", 80},  {"claves", 75}, {"block", 76},  {"block2", 77},
      {"conga", 63}, {"conga2", 64},  {"bongo", 60}, {"bongo2", 61}, {"timbale", 65}, {"chimes", 84},
  };
  return keys;
}

// The settings from a part's header line and the body lines below it. The defaults here apply when
// the header does not mention a setting; StartPart changes some of them for drums.
struct Part {
  std::string name;
  int headerLine = 0;
  bool drums = false;
  int channel = 0;  // 0-based
  int program = 0;
  int volume = 100;
  int pan = 64;
  int reverb = 40;
  int chorus = 0;
  int transpose = 0;
  int accent = 0;  // velocity added on the bar's first beat (half of it on the other beats)
  std::vector<Line> body;
};

// Splits on whitespace, so a blank line gives an empty list. Callers test for that before they
// look at words[0].
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// The whole word must be a number: "12x" fails because strtol stops at the x. A number too large
// for long comes back as the largest long and is refused by the range test. The value is left
// alone on failure, so a caller's default survives.
bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < -100000 || v > 100000) return false;
  value = static_cast<int>(v);
  return true;
}

// A '#' starts a comment wherever it stands, so a title cannot contain one either.
std::string StripComment(const std::string& text) {
  const std::size_t hash = text.find('#');
  return hash == std::string::npos ? text : text.substr(0, hash);
}

// Holds the state of one score: header values, parts and collected tempo changes all pile up in
// it. It is meant for a single Run, so a second score needs a new object.
class Compiler {
 public:
  Compiler(ScoreInfo& info, std::string& error) : m_info(info), m_error(error) {}

  bool Run(const std::string& text, std::vector<std::uint8_t>& smf);

 private:
  // Keeps the first message, since the innermost failure knows the exact line. It returns false so
  // that callers can write "return Fail(...)". The error string has to be empty at the start,
  // which CompileScore sees to.
  bool Fail(int line, const std::string& message) {
    if (m_error.empty()) m_error = "line " + std::to_string(line) + ": " + message;
    return false;
  }
  bool ReadHeader(const Line& line, const std::vector<std::string>& words);
  bool StartPart(const Line& line, const std::vector<std::string>& words);
  bool Melodic(const Part& part, MidiTrack& track, std::uint32_t& length);
  bool Drums(const Part& part, MidiTrack& track, std::uint32_t& length);
  // The accepted beat units 2, 4, 8 and 16 all divide the 1920 ticks of a whole note, so the
  // result is exact: 4/4 gives 1920 ticks and 6/8 gives 480 * 4 * 6 / 8 = 1440.
  std::uint32_t BarTicks() const { return static_cast<std::uint32_t>(kDivision * 4 * m_beats / m_beatUnit); }

  ScoreInfo& m_info;
  std::string& m_error;
  double m_tempo = 120.0;
  int m_beats = 4;
  int m_beatUnit = 4;
  std::vector<Part> m_parts;
  std::vector<std::pair<std::uint32_t, double>> m_tempoChanges;  // tick, bpm
};

bool Compiler::ReadHeader(const Line& line, const std::vector<std::string>& words) {
  const std::string& key = words[0];
  if (key == "title") {
    // The title is cut from the raw line instead of the split words, so that spaces inside it
    // survive. A title line with nothing after the word leaves an empty title.
    const std::size_t at = line.text.find("title") + 5;
    std::string rest = StripComment(line.text.substr(at));
    rest.erase(0, rest.find_first_not_of(" \t"));
    rest.erase(rest.find_last_not_of(" \t\r") + 1);
    m_info.title = rest;
    return true;
  }
  if (key == "tempo") {
    int bpm = 0;
    if (words.size() != 2 || !ParseInt(words[1], bpm) || bpm < 20 || bpm > 300)
      return Fail(line.number, "tempo wants one number of beats a minute (20 to 300)");
    m_tempo = bpm;
    return true;
  }
  if (key == "time") {
    // Without exactly two words, slash stays npos, and the test below stops before it touches
    // words[1].
    const std::size_t slash = words.size() == 2 ? words[1].find('/') : std::string::npos;
    int beats = 0, unit = 0;
    if (slash == std::string::npos || !ParseInt(words[1].substr(0, slash), beats) ||
        !ParseInt(words[1].substr(slash + 1), unit) || beats < 1 || beats > 16 ||
        (unit != 2 && unit != 4 && unit != 8 && unit != 16))
      return Fail(line.number, "time wants a metre such as 4/4 or 6/8");
    m_beats = beats;
    m_beatUnit = unit;
    return true;
  }
  return Fail(line.number, "unknown header word '" + key + "'");
}

bool Compiler::StartPart(const Line& line, const std::vector<std::string>& words) {
  Part part;
  part.drums = words[0] == "drums";
  part.headerLine = line.number;
  if (words.size() < 2) return Fail(line.number, words[0] + " wants a name");
  part.name = words[1];
  if (part.drums) {
    part.channel = 9;
    part.reverb = 20;
  } else {
    // Marks the channel as not given. A melodic part must name one, while drums start on index 9,
    // which is channel 10 as musicians count.
    part.channel = -1;
  }
  // Settings come in pairs, a word and its number, from the third word on. A word left without a
  // number fails here. If a setting is repeated, the later value wins.
  for (std::size_t i = 2; i < words.size(); i += 2) {
    int value = 0;
    if (i + 1 >= words.size() || !ParseInt(words[i + 1], value))
      return Fail(line.number, "'" + words[i] + "' wants a number after it");
    const std::string& key = words[i];
    int* target = nullptr;
    int low = 0, high = 127;
    if (key == "channel") {
      // Scores count channels from 1 and MIDI bytes from 0, so channel 1 is stored as 0. That
      // shift is why this setting does not go through the shared target and range code below.
      if (value < 1 || value > 16) return Fail(line.number, "channel is 1 to 16");
      part.channel = value - 1;
      continue;
    }
    if (key == "program") target = &part.program;
    if (key == "volume") target = &part.volume;
    if (key == "pan") target = &part.pan;
    if (key == "reverb") target = &part.reverb;
    if (key == "chorus") target = &part.chorus;
    if (key == "accent") {
      target = &part.accent;
      high = 40;
    }
    if (key == "transpose") {
      target = &part.transpose;
      low = -48;
      high = 48;
    }
    if (target == nullptr) return Fail(line.number, "unknown part setting '" + key + "'");
    if (value < low || value > high) return Fail(line.number, "'" + key + "' out of range");
    *target = value;
  }
  if (part.channel < 0) return Fail(line.number, "part " + part.name + " names no channel");
  // Programs and controllers act on a whole MIDI channel, so two parts on one channel would
  // overwrite each other's sound and volume.
  for (const Part& other : m_parts) {
    if (other.channel == part.channel)
      return Fail(line.number, "channel " + std::to_string(part.channel + 1) + " is already part " + other.name + "'s");
    if (other.name == part.name) return Fail(line.number, "a second part named " + part.name);
  }
  m_parts.push_back(std::move(part));
  return true;
}

// The MML of one melodic part, read with a cursor over its joined lines so
// that repeats can jump back.
class MmlReader {
 public:
  // Joins the body lines into one text and notes the offset where each begins, so that an error
  // position can be turned back into a score line. The newline added after each line keeps a note
  // at the end of one line from taking a digit at the start of the next as its length.
  MmlReader(const Part& part, std::uint32_t barTicks, std::uint32_t beatTicks, std::string& error)
      : m_bar(barTicks), m_beat(beatTicks), m_error(error) {
    for (const Line& line : part.body) {
      m_lineStarts.push_back({m_text.size(), line.number});
      m_text += StripComment(line.text);
      m_text += '\n';
    }
    m_transpose = part.transpose;
    m_channel = part.channel;
    m_accent = part.accent;
  }

  bool Run(MidiTrack& track, std::vector<std::pair<std::uint32_t, double>>& tempos, std::uint32_t& length, int& notes);

 private:
  // The starts are in rising order, so the last one at or before pos belongs to the line that
  // holds pos.
  int LineAt(std::size_t pos) const {
    int number = 0;
    for (const auto& start : m_lineStarts)
      if (start.first <= pos) number = start.second;
    return number;
  }
  bool Fail(const std::string& message) {
    if (m_error.empty()) m_error = "line " + std::to_string(LineAt(m_pos)) + ": " + message;
    return false;
  }
  char Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
  // Reads digits at the cursor and returns false, with value untouched, when there are none. The
  // loop stops once value reaches 100000, so it stays below a million and cannot overflow an int.
  bool Number(int& value) {
    if (!std::isdigit(static_cast<unsigned char>(Peek()))) return false;
    value = 0;
    while (std::isdigit(static_cast<unsigned char>(Peek())) && value < 100000) value = value * 10 + (m_text[m_pos++] - '0');
    return true;
  }
  // A length: an optional note value (1, 2, 4, 8, 16, 3, 6, 12...) and dots.
  bool Length(std::uint32_t defaultTicks, std::uint32_t& ticks) {
    // A whole note is 1920 ticks, so 4 gives 480, 3 gives 640 for a half-note triplet, and 7 is
    // refused because 1920 does not divide by it. The number must follow directly, as spaces are
    // not skipped here.
    int value = 0;
    if (Number(value)) {
      if (value <= 0 || (kDivision * 4) % value != 0) return Fail("note value " + std::to_string(value) + " does not fit the tick grid");
      ticks = static_cast<std::uint32_t>(kDivision * 4 / value);
    } else {
      ticks = defaultTicks;
    }
    // Each dot adds half of what the one before added: "4." is 480 + 240 = 720 and "4.." is 840. A
    // further dot on an odd number of ticks fails, because half a tick cannot be stored.
    std::uint32_t add = ticks;
    while (Peek() == '.') {
      ++m_pos;
      if (add % 2) return Fail("too many dots");
      add /= 2;
      ticks += add;
    }
    return true;
  }
  // A pitch letter with accidentals, as a key number at the current octave.
  bool Pitch(char letter, int octave, int& key) {
    static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    // Octaves start at c, so a and b lie above c to g. In octave 4, c is 12 * 5 + 0 = 60 and a is
    // 69. The range is tested after transposition and accidentals, since either can push a note
    // out.
    key = 12 * (octave + 1) + kSemitone[letter - 'a'] + m_transpose;
    while (Peek() == '+' || Peek() == '-') key += m_text[m_pos++] == '+' ? 1 : -1;
    if (key < 0 || key > 127) return Fail("note out of the MIDI range");
    return true;
  }
  // How long the note is held, as a percentage of its written length: 480 ticks at gate 90 sound
  // for 432. The part still advances by the full length, so the gate leaves the timing alone. At
  // least one tick remains, so a very short gate cannot give a note of no length.
  std::uint32_t Sounding(std::uint32_t ticks) const {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) * m_gate / 100));
  }

  std::uint32_t m_bar;
  std::uint32_t m_beat;
  std::string& m_error;
  std::string m_text;
  std::vector<std::pair<std::size_t, int>> m_lineStarts;
  std::size_t m_pos = 0;
  // A note's velocity with the metric accent: the bar's downbeat, then the
  // other beats (a beat is a quarter note, or a dotted quarter in 6/8).
  int Accented(int velocity, std::uint32_t now) const {
    // With velocity 90 and accent 20, a note on the bar's first tick gets 110, one on another beat
    // gets 100, and one between beats keeps 90. The sum stops at 127, the highest velocity MIDI
    // allows.
    if (m_accent == 0) return velocity;
    if (now % m_bar == 0) return std::min(127, velocity + m_accent);
    if (now % m_beat == 0) return std::min(127, velocity + m_accent / 2);
    return velocity;
  }

  int m_transpose = 0;
  int m_channel = 0;
  int m_accent = 0;
  int m_gate = 90;
};

bool MmlReader::Run(MidiTrack& track, std::vector<std::pair<std::uint32_t, double>>& tempos, std::uint32_t& length,
                    int& notes) {
  std::uint32_t now = 0;
  std::uint32_t defaultTicks = kDivision;
  int octave = 4;
  int velocity = 90;
  // An open '(' and where to jump back to. The start lies just after the bracket, so a jump does
  // not open the group again.
  struct Repeat {
    std::size_t start;
    int left;  // -1 until the closing bracket has been read once
  };
  std::vector<Repeat> repeats;
  long steps = 0;
  while (m_pos < m_text.size()) {
    // These limits are tested before each character is handled, so a runaway repeat ends with a
    // message and not with endless work.
    if (++steps > kMaxSteps) return Fail("too many repeats");
    if (now > kMaxTicks) return Fail("the part runs past 500 bars");
    if (notes > kMaxNotes) return Fail("more than 200000 notes");
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(m_text[m_pos])));
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++m_pos;
      continue;
    }
    ++m_pos;
    int value = 0;
    if (c >= 'a' && c <= 'g') {
      int key = 0;
      std::uint32_t ticks = 0;
      if (!Pitch(c, octave, key) || !Length(defaultTicks, ticks)) return false;
      // A tie lengthens the one note and does not strike it again: "c4^8" is 480 + 240 = 720
      // ticks. The '^' must follow the length directly, because a '^' met by the main loop is an
      // unknown command.
      while (Peek() == '^') {  // ties
        ++m_pos;
        std::uint32_t more = 0;
        if (!Length(defaultTicks, more)) return false;
        ticks += more;
      }
      track.Note(now, Sounding(ticks), m_channel, key, Accented(velocity, now));
      ++notes;
      now += ticks;
    } else if (c == 'r') {
      std::uint32_t ticks = 0;
      if (!Length(defaultTicks, ticks)) return false;
      while (Peek() == '^') {
        ++m_pos;
        std::uint32_t more = 0;
        if (!Length(defaultTicks, more)) return false;
        ticks += more;
      }
      now += ticks;
    } else if (c == '[') {
      // A chord: its notes start together; octave moves inside stay inside.
      int chordOctave = octave;
      std::vector<int> keys;
      while (Peek() != ']') {
        const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(Peek())));
        if (d == '\0') return Fail("chord without ']'");
        ++m_pos;
        if (std::isspace(static_cast<unsigned char>(d))) continue;
        if (d == '<' || d == '>') {
          chordOctave += d == '>' ? 1 : -1;
        } else if (d == 'o' && Number(value)) {
          chordOctave = value;
        } else if (d >= 'a' && d <= 'g') {
          int key = 0;
          if (!Pitch(d, chordOctave, key)) return false;
          keys.push_back(key);
        } else {
          return Fail(std::string("'") + d + "' inside a chord");
        }
      }
      ++m_pos;
      std::uint32_t ticks = 0;
      if (keys.empty()) return Fail("empty chord");
      if (!Length(defaultTicks, ticks)) return false;
      while (Peek() == '^') {
        ++m_pos;
        std::uint32_t more = 0;
        if (!Length(defaultTicks, more)) return false;
        ticks += more;
      }
      // The length after ']' applies to the whole chord, so the notes share start, length and
      // velocity. The time moves on once, after the last of them.
      for (int key : keys) track.Note(now, Sounding(ticks), m_channel, key, Accented(velocity, now));
      notes += static_cast<int>(keys.size());
      now += ticks;
    } else if (c == 'o') {
      if (!Number(value) || value > 9) return Fail("o wants an octave 0 to 9");
      octave = value;
    } else if (c == '>') {
      ++octave;
    } else if (c == '<') {
      --octave;
    } else if (c == 'l') {
      // The old default is passed by value and the new one by reference, so "l8" sets 240 ticks
      // and "l." alone adds a dot to the current default.
      if (!Length(defaultTicks, defaultTicks)) return false;
    } else if (c == 'v') {
      if (!Number(value) || value < 1 || value > 127) return Fail("v wants a velocity 1 to 127");
      velocity = value;
    } else if (c == 'q') {
      if (!Number(value) || value < 1 || value > 100) return Fail("q wants a gate 1 to 100 (per cent)");
      m_gate = value;
    } else if (c == '@') {
      if (!Number(value) || value > 127) return Fail("@ wants a General MIDI program 0 to 127");
      // Put at the current tick. Programs are sorted ahead of note-ons when the track is encoded,
      // so a note starting at this tick already has the new sound.
      track.Program(now, m_channel, value);
    } else if (c == 't') {
      if (!Number(value) || value < 20 || value > 300) return Fail("t wants a tempo 20 to 300");
      // Goes to the list shared by the parts, not into this track, because tempo belongs to the
      // conductor and changes the speed of the whole song.
      tempos.push_back({now, static_cast<double>(value)});
    } else if (c == '|') {
      // Checks the position and takes no time. In 4/4, a bar line at tick 2160 is reported as 240
      // ticks into bar 2.
      if (now % m_bar != 0)
        return Fail("bar line " + std::to_string(now % m_bar) + " ticks into a bar (bar " + std::to_string(now / m_bar + 1) + ")");
    } else if (c == '(') {
      if (repeats.size() >= static_cast<std::size_t>(kMaxDepth)) return Fail("repeats nested too deep");
      repeats.push_back({m_pos, -1});
    } else if (c == ')') {
      if (repeats.empty()) return Fail("')' without '('");
      // A bare ')' plays the group twice. For ")3", left is set to 2, and two jumps back give
      // three passes in all. The count is set only while left is -1, otherwise each return to the
      // bracket would start it afresh. An inner group gets a new entry on each outer pass. Octave,
      // velocity and default length are not restored by a jump, so "(c>)3" climbs an octave per
      // pass.
      if (!Number(value)) value = 2;
      Repeat& r = repeats.back();
      if (r.left < 0) r.left = value - 1;
      if (r.left > 0) {
        --r.left;
        m_pos = r.start;
      } else {
        repeats.pop_back();
      }
    } else {
      return Fail(std::string("unknown MML '") + c + "'");
    }
    // Checked after each command, since '<' and '>' move by one without a test of their own.
    // Octave -1 is the lowest because its c is key 0.
    if (octave < -1 || octave > 9) return Fail("octave out of range");
  }
  if (!repeats.empty()) return Fail("'(' without ')'");
  length = now;
  return true;
}

bool Compiler::Melodic(const Part& part, MidiTrack& track, std::uint32_t& length) {
  // Compound metres (6/8, 9/8, 12/8) beat in dotted quarters.
  const bool compound = m_beatUnit == 8 && m_beats % 3 == 0;
  // The spacing used for the smaller accent: 480 ticks in 4/4, 240 in 7/8 and 720 in 6/8.
  const std::uint32_t beat = compound ? kDivision * 3 / 2 : static_cast<std::uint32_t>(kDivision * 4 / m_beatUnit);
  MmlReader reader(part, BarTicks(), beat, m_error);
  return reader.Run(track, m_tempoChanges, length, m_info.notes);
}

bool Compiler::Drums(const Part& part, MidiTrack& track, std::uint32_t& length) {
  struct Hit {
    std::uint32_t offset;
    int key;
    int velocity;
  };
  // A pattern's hits are kept as offsets from its own start, so they can be replayed at any time
  // by adding the current tick.
  struct Pattern {
    std::uint32_t ticks = 0;
    int steps = 0;
    std::vector<Hit> hits;
  };
  std::map<std::string, Pattern> patterns;
  std::string current;
  std::vector<std::pair<std::string, int>> play;  // tokens with their line
  for (const Line& line : part.body) {
    const std::vector<std::string> words = Words(StripComment(line.text));
    if (words.empty()) continue;
    if (words[0] == "pattern") {
      int bars = 1;
      if (words.size() != 2 && !(words.size() == 4 && words[2] == "bars" && ParseInt(words[3], bars) && bars >= 1 && bars <= 8))
        return Fail(line.number, "pattern wants a name and optionally 'bars N'");
      current = words[1];
      if (patterns.count(current) || current == ".") return Fail(line.number, "pattern " + current + " defined twice");
      // Creates the entry at once, so a pattern with no drum lines still exists and plays as
      // silence for its full length.
      patterns[current].ticks = BarTicks() * static_cast<std::uint32_t>(bars);
      continue;
    }
    if (words[0] == "play") {
      // Names are only stored here and looked up after the whole body is read, so a play line may
      // stand above the patterns it uses. Several play lines join into one list.
      for (std::size_t i = 1; i < words.size(); ++i) play.push_back({words[i], line.number});
      continue;
    }
    const auto key = DrumKeys().find(words[0]);
    if (key == DrumKeys().end()) return Fail(line.number, "unknown drum '" + words[0] + "'");
    if (current.empty()) return Fail(line.number, "drum line outside a pattern");
    std::string steps;
    // Spaces and '|' are there for the eye and are dropped before the steps are counted, so "x...
    // x..." and "x...|x..." mean the same.
    for (std::size_t i = 1; i < words.size(); ++i)
      for (char s : words[i])
        if (s != '|') steps += s;
    Pattern& p = patterns[current];
    // The first drum line sets the step count and the others must match it, as the play list works
    // out one step length for the whole pattern.
    if (p.steps == 0) p.steps = static_cast<int>(steps.size());
    if (static_cast<int>(steps.size()) != p.steps || p.steps == 0)
      return Fail(line.number, "pattern " + current + " lines have different step counts");
    if (p.ticks % static_cast<std::uint32_t>(p.steps) != 0)
      return Fail(line.number, "pattern " + current + ": " + std::to_string(p.steps) + " steps do not divide the bar");
    // A one-bar pattern of 16 steps in 4/4 has steps of 1920 / 16 = 120 ticks. The test above
    // makes this exact, so the hits cannot drift from the bar.
    const std::uint32_t step = p.ticks / static_cast<std::uint32_t>(p.steps);
    for (int i = 0; i < p.steps; ++i) {
      int velocity = 0;
      switch (steps[static_cast<std::size_t>(i)]) {
        case 'X': velocity = 118; break;
        case 'x': velocity = 92; break;
        case 'o': velocity = 60; break;
        case '.': case '-': break;
        default: return Fail(line.number, std::string("step '") + steps[static_cast<std::size_t>(i)] + "' (use X x o .)");
      }
      if (velocity) p.hits.push_back({step * static_cast<std::uint32_t>(i), key->second, velocity});
    }
  }
  // The play list: pattern names, "." for a silent bar, NAME*N, and ( ... )N groups.
  std::uint32_t now = 0;
  long steps = 0;
  std::function<bool(std::size_t&, int)> run;
  // Plays tokens from i on and moves i past what it read. At depth 0 it runs to the end of the
  // list; deeper calls return just after the ')' that closes their group. It is a std::function
  // because a lambda cannot call itself by name.
  run = [&](std::size_t& i, int depth) -> bool {
    // The index is valid because a nested call is made just after a "(" was read, so i is at least
    // 1.
    if (depth > kMaxDepth) return Fail(play[i - 1].second, "repeats nested too deep");
    while (i < play.size()) {
      if (++steps > kMaxSteps) return Fail(play[i].second, "too many repeats");
      if (now > kMaxTicks) return Fail(play[i].second, "the drums run past 500 bars");
      if (m_info.notes > kMaxNotes) return Fail(play[i].second, "more than 200000 notes");
      std::string token = play[i].first;
      const int lineNumber = play[i].second;
      ++i;
      if (token == "(") {
        // The count stands after the group, so the first pass both plays it and finds its end. For
        // "( A B )3", that pass leaves end just past ")3", and two more passes from start make
        // three. Brackets must be tokens of their own, with spaces around them.
        const std::size_t start = i;
        std::size_t end = i;
        int times = 0;
        // Find how often: play the group once to find its end, then again.
        if (!run(end, depth + 1)) return false;
        if (end == 0 || end > play.size() || play[end - 1].first.size() < 1 || play[end - 1].first[0] != ')')
          return Fail(lineNumber, "'(' without ')'");
        const std::string closing = play[end - 1].first;
        if (closing.size() == 1) times = 2;
        else if (!ParseInt(closing.substr(1), times) || times < 1 || times > 64)
          return Fail(lineNumber, "bad repeat count " + closing);
        for (int k = 1; k < times; ++k) {
          std::size_t again = start;
          if (!run(again, depth + 1)) return false;
        }
        i = end;
        continue;
      }
      if (token[0] == ')') {
        if (depth == 0) return Fail(lineNumber, "')' without '('");
        return true;
      }
      int times = 1;
      // "A*4" plays pattern A four times and ".*2" gives two silent bars. The star and the number
      // are cut off before the name is looked up.
      const std::size_t star = token.find('*');
      if (star != std::string::npos) {
        if (!ParseInt(token.substr(star + 1), times) || times < 1 || times > 64)
          return Fail(lineNumber, "bad repeat " + token);
        token = token.substr(0, star);
      }
      for (int k = 0; k < times; ++k) {
        if (++steps > kMaxSteps) return Fail(lineNumber, "too many repeats");
        if (token == ".") {
          now += BarTicks();
          continue;
        }
        const auto p = patterns.find(token);
        if (p == patterns.end()) return Fail(lineNumber, "no pattern named " + token);
        // A pattern without drum lines has 0 steps, and max() keeps that from being a division by
        // zero.
        const std::uint32_t step = p->second.ticks / static_cast<std::uint32_t>(std::max(p->second.steps, 1));
        for (const Hit& h : p->second.hits) {
          // Hits last one step but at most 120 ticks, a sixteenth note, so a coarse pattern of 4
          // steps does not hold its drums for a whole beat.
          track.Note(now + h.offset, std::min<std::uint32_t>(step, kDivision / 4), part.channel, h.key, h.velocity);
          ++m_info.notes;
        }
        now += p->second.ticks;
      }
    }
    if (depth > 0) return Fail(play.empty() ? part.headerLine : play.back().second, "'(' without ')'");
    return true;
  };
  std::size_t i = 0;
  if (!run(i, 0)) return false;
  length = now;
  return true;
}

bool Compiler::Run(const std::string& text, std::vector<std::uint8_t>& smf) {
  // Split into lines; header words before the first part, then part bodies.
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // The number is kept with the text because bodies are read much later, when messages still
    // have to name the right line.
    const Line line{number, raw};
    const std::vector<std::string> words = Words(StripComment(raw));
    if (words.empty()) continue;
    if (words[0] == "part" || words[0] == "drums") {
      if (!StartPart(line, words)) return false;
    } else if (m_parts.empty()) {
      if (!ReadHeader(line, words)) return false;
    } else {
      // After the first part starts, the remaining lines belong to the latest part. Title, tempo
      // and time therefore have to come before it.
      m_parts.back().body.push_back(line);
    }
  }
  if (m_parts.empty()) return Fail(number, "no parts");

  // Track 0 is set aside for the conductor and filled in last, when the parts' tempo changes and
  // the song length are known.
  std::vector<MidiTrack> tracks(1);
  std::uint32_t songLength = 0;
  std::string lengthOwner;
  for (const Part& part : m_parts) {
    MidiTrack track;
    track.Name(0, part.name);
    // Added before the program, as a bank choice takes effect at the next program change. Events
    // of the same kind at one tick keep the order in which they were added.
    track.Control(0, part.channel, 0, 0);  // bank 0: plain General MIDI sounds
    if (!part.drums) track.Program(0, part.channel, part.program);
    track.Control(0, part.channel, 7, part.volume);
    track.Control(0, part.channel, 10, part.pan);
    track.Control(0, part.channel, 91, part.reverb);
    track.Control(0, part.channel, 93, part.chorus);
    std::uint32_t length = 0;
    if (!(part.drums ? Drums(part, track, length) : Melodic(part, track, length))) return false;
    if (length == 0) return Fail(part.headerLine, "part " + part.name + " plays nothing");
    // The first part sets the song length and the others must match it to the tick, so that the
    // parts stay together when the music loops.
    if (lengthOwner.empty()) {
      songLength = length;
      lengthOwner = part.name;
    } else if (length != songLength) {
      return Fail(part.headerLine, "part " + part.name + " lasts " + std::to_string(length) + " ticks, part " +
                                       lengthOwner + " " + std::to_string(songLength));
    }
    if (part.drums) m_info.drums = true;
    tracks.push_back(std::move(track));
  }
  if (songLength % BarTicks() != 0) return Fail(m_parts.front().headerLine, "the song does not end on a bar line");
  // Gives the conductor and the parts the same end, even where a part closes with rests and its
  // last event comes earlier.
  for (MidiTrack& track : tracks) track.End(songLength);

  MidiTrack& conductor = tracks.front();
  conductor.Name(0, m_info.title);
  conductor.TimeSignature(0, m_beats, m_beatUnit);
  conductor.Tempo(0, m_tempo);
  // Changes arrive part by part, so they must be put in time order before the sums below subtract
  // one tick from the next. A stable sort keeps the parts' order at equal ticks, where the last
  // change is the one that counts.
  std::stable_sort(m_tempoChanges.begin(), m_tempoChanges.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  double seconds = 0.0;
  std::uint32_t lastTick = 0;
  double bpm = m_tempo;
  for (const auto& change : m_tempoChanges) {
    if (change.first >= songLength) return Fail(m_parts.front().headerLine, "a tempo change after the end");
    conductor.Tempo(change.first, change.second);
    // Adds the stretch since the last change at the tempo that held during it. With 120 up to tick
    // 1920 and 60 from there to 3840, this gives 2 seconds, and the line after the loop adds 4
    // more.
    seconds += (change.first - lastTick) * 60.0 / (bpm * kDivision);
    lastTick = change.first;
    bpm = change.second;
  }
  seconds += (songLength - lastTick) * 60.0 / (bpm * kDivision);

  m_info.division = kDivision;
  m_info.lengthTicks = songLength;
  m_info.lengthSeconds = seconds;
  m_info.parts = static_cast<int>(m_parts.size());
  smf = EncodeMidiFile(tracks, kDivision);
  return true;
}

}  // namespace

// Clears the outputs first, so nothing from an earlier call remains. On failure the bytes are
// empty and the error is set, but info may be partly filled and should not be used.
bool CompileScore(const std::string& text, std::vector<std::uint8_t>& smf, ScoreInfo& info, std::string& error) {
  info = ScoreInfo{};
  error.clear();
  smf.clear();
  Compiler compiler(info, error);
  if (compiler.Run(text, smf)) return true;
  smf.clear();
  if (error.empty()) error = "the score could not be read";
  return false;
}

}  // namespace tove_data
