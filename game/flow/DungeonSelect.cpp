/*
 * Turns lists of labelled items into paged, translucent menu windows that end in a result value.
 * Items are collected per page in parallel lists; layout renders them into label pictures and
 * records their heights, and update draws and reads input from those, so items go in before
 * layout. A single clock drives the opening, the bar's pulse, page turns and closing: its step
 * gives the direction, and the state decides what happens when it runs back to zero. The cursor
 * comes from the input object's click zones, whose ids are item indexes.
 */
#include "game/flow/DungeonSelect.h"

#include <algorithm>
#include <cstdio>

#include "game/flow/DungeonHost.h"
#include "game/flow/DungeonInput.h"
#include "game/flow/MusicService.h"
#include "toveSDK/draw/TransBlt.h"

namespace {

constexpr int kFontHeight = 12;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGreyText = 0x808080;  // the colour of a grey item (kGrey is its flag)
constexpr int kPulseMs = 500;  // the bar rises over 500 ms and falls over the next 500

// Holds the windows in creation order; updateAll draws in this order and treats the last entry as
// the top window.
std::vector<CDungeonSelect*>& LiveWindows() {
  static std::vector<CDungeonSelect*> windows;
  return windows;
}

CDungeonInput* InputOf(IDungeonHost* host) { return host != nullptr ? host->getInput() : nullptr; }

}  // namespace

const std::vector<CDungeonSelect*>& CDungeonSelect::liveList() { return LiveWindows(); }

// The zone groups must be taken before clear runs, because clear resets them by number. The host
// pointer is kept for later calls, including those of the destructor, so the host has to outlive
// the window.
CDungeonSelect::CDungeonSelect(int openTime_, IDungeonHost* host)
    : openTime(openTime_), m_host(host != nullptr ? host : GetDungeonHost()) {
  font.SetSize(kFontHeight);
  font.SetFace(1);
  font.SetColor(kWhite);
  font.SetWeight(300);
  allocZoneGroups();
  LiveWindows().push_back(this);
  clear();
}

CDungeonSelect::~CDungeonSelect() {
  auto& live = LiveWindows();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  freeZoneGroups();
}

// Each page gets its own group, so a page turn switches to another set of zones with its own
// current item. Without an input object the numbers are -1.
void CDungeonSelect::allocZoneGroups() {
  CDungeonInput* input = InputOf(m_host);
  for (int& g : zoneGroups) g = input != nullptr ? input->newZoneGroup() : -1;
}

void CDungeonSelect::freeZoneGroups() {
  CDungeonInput* input = InputOf(m_host);
  if (input == nullptr) return;
  for (int g : zoneGroups) input->deleteZoneGroup(g);
}

void CDungeonSelect::resetZoneGroups() {
  CDungeonInput* input = InputOf(m_host);
  if (input == nullptr) return;
  for (int g : zoneGroups) {
    input->setZoneCurrent(g, 0);
    input->clearZones(g);
  }
}

// Appends to four parallel lists, so an index means the same item in all of them. A page outside
// 0..9 is ignored without a sign. Choosable but not bright gives flag 1, bright but not choosable
// 2, neither 3.
void CDungeonSelect::insertItem(int p, const std::string& label, const std::string& help, int value, bool choosable,
                                bool bright) {
  if (p < 0 || p >= kPages) return;
  labels[p].push_back(label);
  helps[p].push_back(help);
  values[p].push_back(value);
  flags[p].push_back((choosable ? 0 : kNotChoosable) + (bright ? 0 : kGrey));
}

void CDungeonSelect::addItem(int p, const std::string& label, const std::string& help, int value, bool enabled) {
  insertItem(p, label, help, value, enabled, enabled);
}

void CDungeonSelect::addLabelFlags(int p, const std::string& label, int value, bool choosable, bool bright) {
  insertItem(p, label, "", value, choosable, bright);
}

void CDungeonSelect::addLabel(int p, const std::string& label, int value, bool enabled) {
  insertItem(p, label, "", value, enabled, enabled);
}

void CDungeonSelect::clear() {
  for (int p = 0; p < kPages; ++p) {
    // The item heights stay until the next layout.
    labels[p].clear();
    helps[p].clear();
    values[p].clear();
    flags[p].clear();
    labelPlanes[p].Release();
    windowPlanes[p].Release();
  }
  resetZoneGroups();
}

void CDungeonSelect::resetCursor() {
  state = Choosing;
  clock = 0;
  clockStep = 1;
  page = 0;
  cursor = firstChoosable(0);
}

// Replays the opening with the existing pictures, zones, page and cursor. It does not lay out
// again, so the input delay is not started anew and result keeps its old value until the next
// decision.
bool CDungeonSelect::reopen() {
  state = Choosing;
  clock = 0;
  clockStep = 1;
  active = true;
  return true;
}

// The cancel value must be stored before layout, which uses it as the result of a window without
// items.
void CDungeonSelect::open(int x_, int y_, bool cancellable_, int cancelValue_) {
  x = x_;
  y = y_;
  cancellable = cancellable_;
  cancelValue = cancelValue_;
  layout();
  active = true;
}

// Also gives 0 when nothing on the page can be chosen, so callers cannot take the returned index
// as choosable.
int CDungeonSelect::firstChoosable(int p) const {
  if (p < 0 || p >= kPages) return 0;
  for (std::size_t i = 0; i < flags[p].size(); ++i) {
    if ((flags[p][i] & kNotChoosable) == 0) return static_cast<int>(i);
  }
  return 0;
}

void CDungeonSelect::getPageSize(int p, int& width, int& height) const {
  width = height = 0;
  if (p < 0 || p >= kPages) return;
  labelPlanes[p].GetSize(width, height);
}

// After a layout that added page headers, the count includes the header line.
int CDungeonSelect::getItemCount(int p) const {
  if (p < 0 || p >= kPages) return 0;
  return static_cast<int>(labels[p].size());
}

// The state alone is not enough: a keepOpen window is Decided with step 0 and therefore never
// counts as finished.
bool CDungeonSelect::isFinished() const { return state == Decided && clock <= 0 && clockStep == -1; }

// Counts up to the first empty page; items on pages behind a gap are not laid out or reachable.
int CDungeonSelect::pageCount() const {
  int n = 0;
  while (n < kPages && !labels[n].empty()) ++n;
  return n;
}

void CDungeonSelect::layout() {
  resetCursor();
  state = NotLaidOut;
  const int pages = pageCount();
  if (pages == 0) {
    // Nothing to choose: the window is decided at once, as if cancelled, so
    // an owner waiting for isFinished() (or for state 3) goes on.
    result = cancelValue;
    state = Decided;
    clock = -1;
    clockStep = -1;
    return;
  }

  if (pages >= 2 || alwaysHeader) {
    // The header is drawn right-aligned two pixels smaller than the items:
    // page number, page count and the two page marks.
    char prefix[8], suffix[8];
    std::snprintf(prefix, sizeof prefix, "|s%02d", kFontHeight - 2);
    std::snprintf(suffix, sizeof suffix, "|s%02d", kFontHeight);
    for (int p = 0; p < pages; ++p) {
      const std::string header =
          std::string(prefix) + "|R(" + std::to_string(p + 1) + "/" + std::to_string(pages) + ") ≪≫" + suffix;
      // The header becomes item 0 in all four lists, which moves the owner's items up by one
      // index. Being unchoosable, it gets no item zone and cannot be decided on.
      labels[p].insert(labels[p].begin(), header);
      helps[p].insert(helps[p].begin(), "");
      values[p].insert(values[p].begin(), 0);
      flags[p].insert(flags[p].begin(), kNotChoosable);
    }
    // Measured at the header's smaller size; registerZones and drawCursorBar place both marks from
    // the right edge with this one width.
    font.SetSize(kFontHeight - 2);
    font.SetText("≪");
    font.GetSize(markWidth, markHeight, 0);
    font.SetSize(kFontHeight);
    m_header = true;
  } else {
    markWidth = markHeight = 0;
    m_header = false;
  }

  for (int p = 0; p < pages; ++p) {
    // The joined text is measured first to find the page's common width, to which each item is
    // then rendered on its own.
    std::string joined;
    for (std::size_t i = 0; i < labels[p].size(); ++i) joined += (i == 0 ? "" : "\n") + labels[p][i];
    font.SetColor(kWhite);
    font.SetText(joined);
    int width = 0, height = 0;
    font.GetSize(width, height, 0);
    width = std::max(width, minWidth);
    labelPlanes[p].CreateSurface(width, height, false);
    labelPlanes[p].SetFillColor(0);  // black, which is also its colour key
    labelPlanes[p].Clear();
    heights[p].assign(labels[p].size(), 0);
    int top = 0;
    for (std::size_t i = 0; i < labels[p].size(); ++i) {
      font.SetColor((flags[p][i] & kGrey) != 0 ? kGreyText : kWhite);
      font.SetText(centred ? "|C" + labels[p][i] : labels[p][i]);
      CFastPlane item;
      font.DrawToPlane(&item, 0, width);
      int w = 0, h = 0;
      item.GetSize(w, h);
      if (w > 0 && h > 0) labelPlanes[p].Copy(&item, 0, top);
      heights[p][i] = h;
      top += h;
    }
  }
  font.SetColor(kWhite);
  // Searched again because an inserted header has shifted the indexes since resetCursor: a first
  // item at 0 is now at 1.
  cursor = firstChoosable(0);
  state = Choosing;
  // Decide and cancel are ignored for the first five input frames and count from the sixth.
  inputDelay = 5;
}

// Zones are set in screen coordinates when a page is first shown. Changing x or y afterwards moves
// the picture and the bar but not the zones.
void CDungeonSelect::registerZones(int p) {
  CDungeonInput* input = InputOf(m_host);
  if (input == nullptr) return;
  int width = 0, height = 0;
  labelPlanes[p].GetSize(width, height);
  int top = y;
  for (std::size_t i = 0; i < labels[p].size(); ++i) {
    const int h = i < heights[p].size() ? heights[p][i] : 0;
    const int f = flags[p][i];
    // Grey items take the cursor too when asked (their help shows); the
    // decision still checks whether they can be chosen.
    if ((f & kNotChoosable) == 0 || (greyFocusable && (f & kGrey) != 0)) {
      input->addZone(zoneGroups[p], x, top, width, h, static_cast<int>(i), true, true, 0);
    }
    // Skipped items still take up their height, so the zones below them stay in line with the
    // picture.
    top += h;
  }
  if (m_header) {
    input->addZone(zoneGroups[p], x + width - 2 * markWidth, y, markWidth, markHeight, kPreviousMark, false, true, 0);
    input->addZone(zoneGroups[p], x + width - markWidth, y, markWidth, markHeight, kNextMark, false, true, 0);
  }
}

void CDungeonSelect::sampleShift() {
  CDungeonInput* input = InputOf(m_host);
  shiftHeld = input != nullptr && input->getKey()->isPressed(kKeyShift);
}

void CDungeonSelect::drawCursorBar(CFastPlane* back) {
  if (cursor == -1 || back == nullptr) return;
  int width = 0, height = 0;
  labelPlanes[page].GetSize(width, height);
  RECT bar{};
  if (cursor >= 0) {
    if (cursor >= static_cast<int>(heights[page].size())) return;
    int top = y;
    for (int i = 0; i < cursor; ++i) top += heights[page][static_cast<std::size_t>(i)];
    bar = {x, top, x + width, top + heights[page][static_cast<std::size_t>(cursor)]};
  } else if (cursor == kPreviousMark) {
    bar = {x + width - 2 * markWidth, y, x + width - markWidth, y + markHeight};
  } else if (cursor == kNextMark) {
    bar = {x + width - markWidth, y, x + width, y + markHeight};
  } else {
    return;
  }
  // Triangle wave over 1000 ms: 250 ms after opening gives 128, 500 ms gives 256 and folds to 255,
  // 750 ms gives 384 and folds to 127.
  int level = (clock - openTime) * 256 / kPulseMs;
  if (level >= 256) level = 511 - level;
  level = std::clamp(level, 0, 255);
  back->AddColor(RGB(level, level, level), &bar);
}

void CDungeonSelect::update(IDungeonHost* main, bool isTop) {
  if (!active || state >= NotLaidOut) return;
  if (labels[0].empty()) {
    // Laid out without items (finished at once) or emptied since.
    active = false;
    return;
  }
  if (main == nullptr) main = m_host;
  CFastPlane* back = main != nullptr ? main->getBackPlane() : nullptr;
  CDungeonInput* input = InputOf(main);
  CFastPlane& window = windowPlanes[page];
  CFastPlane& labelsPicture = labelPlanes[page];
  int width = 0, height = 0;
  labelsPicture.GetSize(width, height);

  int ww = 0, wh = 0;
  window.GetSize(ww, wh);
  // An empty window picture marks a page not shown since clear. The backdrop is taken once, after
  // older windows have drawn in this frame, and is not refreshed when the screen behind changes.
  if (ww == 0 || wh == 0) {
    // The page's first frame: half tint, half what the screen shows under
    // the window now; kept until clear().
    window.CreateSurface(width, height, false);
    window.SetFillColor(RGB(tintRed, tintGreen, tintBlue));
    window.Clear();
    if (back != nullptr) {
      const RECT under{x, y, x + width, y + height};
      window.BlendRatio(back, 0, 0, 128, &under);
    }
    registerZones(page);
  }

  if (isTop) {
    // Only the top window's clock runs. A decided window below a newer one stays as it is and
    // finishes only once it is the newest again.
    clock += clockStep * (main != nullptr ? main->getFrameMs() : 0);
    if (clock <= 0 && clockStep == -1) {
      if (state == Decided) {
        clock = -1;
        active = false;
        return;
      }
      if (state == TurningBack || state == TurningForward) {
        int n = 1;
        while (n < kPages && !labels[n].empty()) ++n;
        // Wraps round: with three pages, back from page 0 gives (0 + 2) % 3 = 2, and forward from
        // page 2 gives 6 % 3 = 0.
        page = state == TurningBack ? (page + n - 1) % n : (page + n + 1) % n;
        cursor = std::min(cursor, static_cast<int>(labels[page].size()) - 1);
        clock = 0;
        state = Choosing;
        clockStep = 1;
        // Drawing waits for the next frame, since the picture references above still name the old
        // page.
        return;
      }
    }
  }

  if (back == nullptr) return;
  if (clock < openTime) {
    // Share of the opening out of 256: 1 ms of 3 gives 85. The strips of the window and of the
    // labels come in from opposite sides.
    const int ratio = openTime > 0 ? clock * 256 / openTime : 256;
    TransitionBltStripsLeft(back, &window, x, y, ratio, TransitionKindCopy);
    TransitionBltStripsRight(back, &labelsPicture, x, y, ratio, TransitionKindCopyKeyed);
    return;
  }
  back->Copy(&window, x, y);
  // Restarts the pulse at openTime rather than 0, which would play the opening again.
  if (clock >= openTime + 1000) clock = openTime;

  if (isTop && input != nullptr) {
    input->updateZoneGroup(zoneGroups[page]);
    sampleShift();
    const CDungeonInput::ZoneGroup* group = input->findZoneGroup(zoneGroups[page]);
    // A page without any zone (every item unchoosable) has no cursor.
    cursor = group != nullptr && !group->zones.empty() ? input->getZoneCurrent(zoneGroups[page]) : -1;
    // Drawn between window and labels, so the bar brightens the background and the text stays on
    // top.
    drawCursorBar(back);
  }
  back->CopyKeyed(&labelsPicture, x, y);
  if (isTop && input != nullptr) takeInput(main);
}

// Needs a host with an input object; update checks this before the call. It runs after the
// drawing, so a decision or page turn shows from the next frame.
void CDungeonSelect::takeInput(IDungeonHost* host) {
  CDungeonInput* input = InputOf(host);
  CDungeonKey* key = input->getKey();
  if (state != Choosing) {
    if (showHelp && cursor >= 0 && host != nullptr) host->setHelpLine(nullptr);
    return;
  }
  const bool onItem = cursor >= 0 && cursor < static_cast<int>(labels[page].size());
  if (showHelp && onItem && host != nullptr) host->setHelpLine(helps[page][static_cast<std::size_t>(cursor)].c_str());

  int turn = 0;
  if (input->isMouseMode()) {
    if (input->isButtonPushed(true)) {
      if (cursor == kPreviousMark) turn = TurningBack;
      if (cursor == kNextMark) turn = TurningForward;
    }
  } else if (key->isPushed(kKeyLeft)) {
    turn = TurningBack;
  } else if (key->isPushed(kKeyRight)) {
    turn = TurningForward;
  }
  // Page turns ignore the input delay; one page has nothing to turn to.
  if (turn != 0 && !labels[1].empty()) {
    host->playSoundEffect(kSoundCursor);
    // Closing starts from the fully open position, whatever the pulse had reached; update changes
    // the page when the clock has run down.
    clock = openTime;
    clockStep = -1;
    state = turn;
  }

  if (inputDelay <= 0 && cancellable && input->isButtonPushed(false)) {
    host->playSoundEffect(kSoundCancel);
    host->setHelpLine(nullptr);
    result = cancelValue;
    state = Decided;
    clock = openTime;
    clockStep = keepOpen ? 0 : -1;
  }
  // Tested after cancel, so if both buttons are pushed in one frame the chosen item's value
  // replaces the cancel value. The flag test matters with greyFocusable, where the cursor can rest
  // on an unchoosable item.
  if (onItem && inputDelay <= 0 && input->isButtonPushed(true) &&
      (flags[page][static_cast<std::size_t>(cursor)] & kNotChoosable) == 0) {
    host->playSoundEffect(kSoundDecide);
    host->setHelpLine(nullptr);
    result = values[page][static_cast<std::size_t>(cursor)];
    state = Decided;
    clock = openTime;
    clockStep = keepOpen ? 0 : -1;
  }
  // Reached only by the top window while fully open and choosing, so opening time does not use up
  // the delay.
  if (inputDelay > 0) --inputDelay;
}

void CDungeonSelect::updateAll(IDungeonHost* main) {
  // A copy: an update never deletes a window, but owners may make new
  // ones in reaction to what they read, after this returns.
  const std::vector<CDungeonSelect*> windows = LiveWindows();
  // The newest window counts as top even while inactive, so older windows get no input until it is
  // deleted.
  for (std::size_t i = 0; i < windows.size(); ++i) windows[i]->update(main, i + 1 == windows.size());
}
