#include "platform/video/ScriptedRun.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/core/Clock.h"
#include "platform/core/testing/ManualClock.h"
#include "platform/input/testing/EventInjection.h"
#include "platform/video/DisplayBackend.h"
#include "platform/video/SdlDisplay.h"
#include "platform/video/Video.h"

namespace {

struct RunState {
  bool started = false;
  bool focused = false;
  bool pictures = false;
  std::vector<ScriptedStep> steps;
  size_t next = 0;
  std::unique_ptr<CManualTimeSource> clock;
  int presents = 0;
  int paceMs = 0;  // real milliseconds added to every present (pace verb)
  std::string waitFor;  // the file a wait step holds the script for
  time_t waitStart = 0;
  int shift = 0;  // presents made while the script was held
  // The picture the window showed last, read back while captures are asked for.
  std::vector<std::uint32_t> shown;
  int shownWidth = 0;
  int shownHeight = 0;
};

RunState& Run() {
  static RunState* state = new RunState;  // lives for the whole process
  return *state;
}

// Where a scripted run's clock starts. It is installed while the program
// starts, before main: whatever the program draws from the clock before its
// display opens (the game seeds its random generator from it first thing)
// is then the same on every run, and so is every later roll of the dice.
constexpr DWORD kScriptedClockStart = 0x00100000;

void InstallScriptedClock() {
  RunState& run = Run();
  if (run.clock != nullptr) return;
  run.clock = std::make_unique<CManualTimeSource>(kScriptedClockStart);
  SetTimeSource(run.clock.get());
}

[[maybe_unused]] const bool g_clockAtStart = [] {
  if (std::getenv("TOVE_TEST_SCRIPT") != nullptr) InstallScriptedClock();
  return true;
}();

bool ParseInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == nullptr || *end != '\0') return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParsePoint(const std::string& text, int* x, int* y) {
  const size_t comma = text.find(',');
  return comma != std::string::npos && ParseInt(text.substr(0, comma), x) && ParseInt(text.substr(comma + 1), y);
}

bool WritePpm(const std::string& path, const std::vector<std::uint32_t>& pixels, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = pixels[static_cast<size_t>(y) * w + x];
      row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(p >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(p);
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  return std::fclose(f) == 0 && ok;
}

// The verbs of runs of several programs: files as signs between them, and
// real time given to the peers. None of it moves the stepped clock.
bool MeetPeers(const std::string& verb, const std::string& a) {
  if (verb == "touch") {
    FILE* f = a.empty() ? nullptr : std::fopen(a.c_str(), "ab");
    return f != nullptr && std::fclose(f) == 0;
  }
  if (verb == "pace") {
    int ms = 0;
    if (!ParseInt(a, &ms) || ms < 0) return false;
    Run().paceMs = ms;
    return true;
  }
  // wait: looked at after every present (ScriptedRunAfterPresent).
  if (a.empty()) return false;
  Run().waitFor = a;
  Run().waitStart = time(nullptr);
  return true;
}

// While a wait holds the script: true when it still holds after this
// present (the later steps then move one frame on).
bool StillWaiting() {
  RunState& run = Run();
  if (run.waitFor.empty()) return false;
  constexpr time_t kWaitLimitS = 600;
  const bool there = ::access(run.waitFor.c_str(), F_OK) == 0;
  if (!there && time(nullptr) - run.waitStart < kWaitLimitS) {
    ++run.shift;
    return true;
  }
  if (!there) std::fprintf(stderr, "scripted run: wait:%s gave up\n", run.waitFor.c_str());
  run.waitFor.clear();
  return false;
}

void Perform(HWND window, const ScriptedStep& step) {
  const std::string& a = step.args;
  int x = 0, y = 0;
  bool ok = true;
  if (step.verb == "key") {
    const size_t colon = a.find(':');
    int key = 0;
    ok = colon != std::string::npos && ParseInt(a.substr(0, colon), &key) &&
         PushKeyEvent(window, key, a.substr(colon + 1) == "down");
  } else if (step.verb == "mouse") {
    ok = ParsePoint(a, &x, &y) && PushMouseMotion(window, x, y, 0);
  } else if (step.verb == "press" || step.verb == "release") {
    const bool down = step.verb == "press";
    ok = ParsePoint(a, &x, &y) && PushMouseMotion(window, x, y, down ? kPushLeftButton : 0) &&
         PushMouseButton(window, 0, down, x, y);
  } else if (step.verb == "capture") {
    const RunState& run = Run();
    ok = run.shownWidth > 0 && WritePpm(a, run.shown, run.shownWidth, run.shownHeight);
  } else if (step.verb == "touch" || step.verb == "wait" || step.verb == "pace") {
    ok = MeetPeers(step.verb, a);
  } else if (step.verb == "close") {
    ok = PushCloseEvent(window);
  } else {
    ok = false;
  }
  if (!ok) std::fprintf(stderr, "scripted run: step %d:%s:%s failed\n", step.frame, step.verb.c_str(), a.c_str());
}

// The display of a scripted run: SDL's, reading back what the window shows
// when the script captures, and carrying out the steps after each present.
class CScriptedRunDisplay final : public IDisplayBackend {
 public:
  bool Open() override { return SdlDisplay().Open(); }
  void Close() override { SdlDisplay().Close(); }
  bool SetFullScreen(HWND window, int width, int height) override {
    return SdlDisplay().SetFullScreen(window, width, height);
  }
  bool SetWindowed(HWND window, int width, int height) override { return SdlDisplay().SetWindowed(window, width, height); }
  void LeaveFullScreen(HWND window) override { SdlDisplay().LeaveFullScreen(window); }
  bool Show(HWND window, const VideoPicture& picture) override {
    RunState& run = Run();
    const bool shown = run.pictures
                           ? SdlDisplay().ShowAndRead(window, picture, &run.shown, &run.shownWidth, &run.shownHeight)
                           : SdlDisplay().Show(window, picture);
    if (shown) ScriptedRunAfterPresent(window, ++run.presents);
    return shown;
  }
};

}  // namespace

bool ParseRunScript(const std::string& script, std::vector<ScriptedStep>* steps) {
  size_t at = 0;
  while (at < script.size()) {
    const size_t b = script.find_first_not_of(" \t\r\n", at);
    if (b == std::string::npos) break;
    size_t e = script.find_first_of(" \t\r\n", b);
    if (e == std::string::npos) e = script.size();
    const std::string word = script.substr(b, e - b);
    at = e;
    const size_t c1 = word.find(':');
    if (c1 == std::string::npos) return false;
    const size_t c2 = word.find(':', c1 + 1);
    ScriptedStep step;
    if (!ParseInt(word.substr(0, c1), &step.frame) || step.frame < 1) return false;
    step.verb = word.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    if (c2 != std::string::npos) step.args = word.substr(c2 + 1);
    if (step.verb.empty()) return false;
    steps->push_back(step);
  }
  return true;
}

bool BeginScriptedRunFromEnvironment() {
  RunState& run = Run();
  if (run.started) return !run.steps.empty() || run.clock != nullptr;
  run.started = true;
  const char* script = std::getenv("TOVE_TEST_SCRIPT");
  if (script == nullptr) return false;
  if (!ParseRunScript(script, &run.steps)) {
    std::fprintf(stderr, "scripted run: $TOVE_TEST_SCRIPT is not a list of FRAME:VERB[:ARGS] steps\n");
  }
  std::stable_sort(run.steps.begin(), run.steps.end(),
                   [](const ScriptedStep& a, const ScriptedStep& b) { return a.frame < b.frame; });
  for (const ScriptedStep& s : run.steps) run.pictures = run.pictures || s.verb == "capture";
  InstallScriptedClock();
  static CScriptedRunDisplay display;  // lives for the whole process, like the run
  VideoSetBackend(&display);
  return true;
}

bool ScriptedRunWantsPictures() { return Run().pictures; }

void ScriptedRunAfterPresent(HWND window, int presentNumber) {
  RunState& run = Run();
  if (run.clock == nullptr) return;
  if (!run.focused) {
    run.focused = true;
    PushFocusEvent(window, true);
  }
  while (!StillWaiting() && run.next < run.steps.size() && run.steps[run.next].frame + run.shift <= presentNumber) {
    Perform(window, run.steps[run.next]);
    ++run.next;
  }
  if (run.paceMs > 0) ::usleep(static_cast<useconds_t>(run.paceMs) * 1000);
}
