#include "game/dungeon/play/MessageStates.h"

#include <algorithm>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/Globals.h"
#include "toveSDK/frame/StringHelpers.h"

void SetMessageFont(CExtendedFont& font) {
  font.SetItalic(false);
  font.SetBackColor(0xFFFFFFFF);
  font.SetFace(1);
  font.SetSize(kMessageTextSize);
  font.SetWeight(300);
  font.SetColor(0xFFFFFF);
}

Count_Ptr<CDungeonStateBase> NewKeyInMessage(const std::string& text, int interval, bool lineMode) {
  auto* keyIn = new CDungeonStateMessageWithKeyIn;
  keyIn->message.setText(text);
  keyIn->message.interval = interval;
  keyIn->message.lineMode = lineMode;
  return Count_Ptr<CDungeonStateBase>(keyIn);
}

// --- the typing message ------------------------------------------------------

void CDungeonStateMessage::setText(const std::string& newText) {
  text = ToWide(newText);
  WStrReplaceAll(text, u"\\n", u"\n");
}

int CDungeonStateMessage::enter() {
  // An empty text would never show anything: a blank is typed instead, so
  // the message still finishes one interval later.
  if (text.empty()) text.push_back(u' ');
  pausing = false;
  shown = 0;
  pageStart = 0;
  pauseElapsed = 0;
  timeLimit = kMessageTimeLimit;
  SetMessageFont(font);
  textPlane.Release();
  return 0;
}

int CDungeonStateMessage::updatePhase() {
  if (mainObject != nullptr && mainObject->getInput() != nullptr) mainObject->getInput()->setCursor(0);
  const int length = static_cast<int>(text.size());
  // Character mode: the first character at once and one more per interval.
  // Line mode: everything is due at once; only the line breaks hold back.
  const int step = lineMode ? 1 : std::max(interval, 1);
  int due = elapsed / step + 1;
  if (lineMode && pausing) {
    pauseElapsed += stack != nullptr ? stack->frameMs() : 0;
    if (pauseElapsed < interval) {
      due = shown;
    } else {
      pausing = false;
    }
  }

  int result = 0;
  if (shown >= length && shown < due) {
    result = 1;
  } else if (shown < due) {
    pausing = false;
    due = std::min(due, length);
    // A line break always ends what one frame puts out.
    for (int i = shown; i < due; ++i) {
      if (WideToCharCode(text[static_cast<size_t>(i)]) == '\n') {
        due = i + 1;
        break;
      }
    }
    shown = due;
    std::string page = ToMultiByte(text.substr(static_cast<size_t>(pageStart), static_cast<size_t>(shown - pageStart)));
    if (!page.empty() && page.back() == '\n') {
      pausing = true;
      pauseElapsed = 0;
    }
    StrTrimRight(page, 0x1F);
    font.SetText(page);
    font.DrawToPlane(&textPlane);
    int w = 0, h = 0;
    textPlane.GetSize(w, h);
    // The page that overflowed stays as drawn; the next page starts with
    // the last character put out.
    if (h > kMessageHeightLimit) pageStart = shown - 1;
    textPlane.SetColorKeyRGB(0, 0, 0);
  }

  if (mainObject != nullptr) {
    int w = 0, h = 0;
    textPlane.GetSize(w, h);
    if (w > 0 && h > 0) mainObject->getBackPlane()->CopyKeyed(&textPlane, x, y);
  }
  return result;
}

// --- the message that waits for the decide button ----------------------------

int CDungeonStateMessageWithKeyIn::enter() {
  CExtendedFont markFont;
  SetMessageFont(markFont);
  markFont.SetText("▽");
  markFont.DrawToPlane(&markPlane);
  markPlane.SetColorKeyRGB(0, 0, 0);
  timeLimit = kMessageTimeLimit;
  message.mainObject = mainObject;
  // The embedded message takes its frame time from the same stack.
  message.stack = stack;
  message.enter();
  return 0;
}

int CDungeonStateMessageWithKeyIn::updatePhase() {
  // No key is looked at and nothing is skipped while the text types out.
  if (message.update() == 0) return 0;
  // The mark narrows to nothing and widens again once a second.
  elapsed %= 1000;
  const int angle = (elapsed * 512 / 1000) & 511;
  const int c = SinTable(static_cast<unsigned>(angle + 128));  // the cosine
  int w = 0, h = 0;
  markPlane.GetSize(w, h);
  const int drawnWidth = static_cast<int>((static_cast<long long>((c + 65536) / 2) * w) >> 16);
  if (mainObject == nullptr) return 0;
  if (drawnWidth > 0 && h > 0) {
    const SIZE size{drawnWidth, h};
    mainObject->getBackPlane()->CopyKeyed(&markPlane, kMessageLeft + kMessageWidth - w + (w - drawnWidth) / 2,
                                          kMessageTop + kMessageHeightLimit - h, nullptr, &size);
  }
  if (mainObject->getInput() != nullptr && mainObject->getInput()->isButtonPushed(true)) mainObject->popState();
  return 0;
}
