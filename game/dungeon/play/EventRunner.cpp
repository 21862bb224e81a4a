/*
 * Works through the floor events of the party's cell, taking at most one per update and pushing
 * the state that performs it; the next is taken when the runner is on top again. Events that
 * change the order leave a label name in the runner, which resolves it before taking another
 * event. The flash and the damage report stand apart from the runner: each adds up frame time in
 * its own updates and pops itself at the end.
 */
#include "game/dungeon/play/EventRunner.h"

#include "game/dungeon/play/EncounterStates.h"
#include "game/dungeon/play/EventStates.h"
#include "game/dungeon/play/MessageStates.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "toveSDK/frame/StringHelpers.h"

// --- the runner ---------------------------------------------------------------

int CDungeonStateEvent::enter() {
  events = CFloorEventVector();
  pendingLabel.clear();
  CDungeonMain& game = *mainObject;
  const int number = game.m_map.getEventNumber(game.m_x, game.m_y);
  // Event numbers 0 and 255 both mark a cell without events.
  if (number != 0 && number != 255) {
    nextIndex = 0;
    // The runner's own list keeps the event objects alive for the states that hold plain pointers
    // to them.
    events = game.m_map.getFloorEvents(number);
  } else {
    game.popState();
  }
  return 0;
}

int CDungeonStateEvent::update() {
  CDungeonMain& game = *mainObject;
  // The first event waits until the view fade of the step is over.
  if (game.m_viewFadeCounter >= 0) return 0;
  if (events.empty()) {
    game.popState();
    return 0;
  }
  const int count = static_cast<int>(events.size());
  if (!pendingLabel.empty()) {
    // Set first to the end of the list, so a label that is not found ends the run. The search
    // starts at 0, so jumps may go backwards; of two equal labels the first wins.
    nextIndex = count;
    for (int i = 0; i < count; ++i) {
      const auto* label = dynamic_cast<const CFloorEventLabel*>(events[static_cast<size_t>(i)].get());
      if (label != nullptr && label->getLabel() == pendingLabel) {
        nextIndex = i;
        break;
      }
    }
    // Without this the same jump would be repeated on each update and the list would never
    // advance.
    pendingLabel.clear();
  }
  if (nextIndex >= count) {
    events = CFloorEventVector();
    game.popState();
    return 0;
  }
  CFloorEventBase* event = events[static_cast<size_t>(nextIndex)].get();
  // Advanced before the event acts, so the runner resumes behind it unless the pushed state sets a
  // label.
  ++nextIndex;
  // The kind name alone justifies the static casts below, so each name must belong to the class it
  // is cast to. A kind that matches no branch is passed over.
  const std::string kind = event->getKindName();
  // The kinds in the order the floor events list them; the first match acts.
  if (kind == "文章") {
    game.pushState(Count_Ptr<CDungeonStateBase>(
        new CDungeonStateEventMessage(static_cast<CFloorEventMessage*>(event))));
  } else if (kind == "移動") {
    game.pushState(Count_Ptr<CDungeonStateBase>(
        new CDungeonStateEventMove(false, static_cast<CFloorEventMove*>(event))));
  } else if (kind == "所持") {
    // The state gets the runner itself so that it can write pendingLabel when the item is found;
    // otherwise the list simply goes on.
    game.pushState(Count_Ptr<CDungeonStateBase>(
        new CDungeonStateEventItem(static_cast<CFloorEventItemCheck*>(event), this)));
  } else if (kind == "選択") {
    game.pushState(Count_Ptr<CDungeonStateBase>(
        new CDungeonStateEventSelect(static_cast<CFloorEventSelect*>(event), this)));
  } else if (kind == "回復") {
    game.pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateEventCure(static_cast<CFloorEventCure*>(event))));
  } else if (kind == "ラベル") {
    // Only a jump target: the next frame goes on with the next event.
  } else if (kind == "敵出現") {
    game.pushState(Count_Ptr<CDungeonStateBase>(
        new CDungeonStateEventEnemy(static_cast<CFloorEventEnemyApproach*>(event)->getEnemyName())));
  } else if (kind == "セーブポイント") {
    game.pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateEventSavePoint));
  } else if (kind == "ジャンプ") {
    pendingLabel = static_cast<CFloorEventJump*>(event)->getTarget();
    game.pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateEventJump));
  } else if (kind == "ダメージ") {
    game.pushState(Count_Ptr<CDungeonStateBase>(
        new CDungeonStateEventDamage(static_cast<CFloorEventDamage*>(event))));
  } else if (kind == "クエストクリア") {
    game.pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateEventQuestClear));
  }
  return 0;
}

// --- the flash ------------------------------------------------------------------

int FlashLevel(int elapsed, int duration) {
  if (duration <= 0) return 0;
  // Time is mapped to 0 to 512 and the upper half mirrored. For 500 ms, 125 gives 128, 250 gives
  // 256 and so 255, and 375 gives 384 and so 127. At the full duration the mirrored value is -1,
  // returned as 0.
  int level = static_cast<int>(static_cast<long long>(elapsed) * 512 / duration);
  if (level >= 256) level = 511 - level;
  return level < 0 ? 0 : level;
}

int CDungeonStateFlushAndSE::enter() {
  elapsed = 0;
  return 0;
}

int CDungeonStateFlushAndSE::update() {
  CDungeonMain& game = *mainObject;
  // Played on the first update rather than on entry; the frame time added next keeps it from
  // repeating.
  if (elapsed == 0) game.playSoundEffect(soundEffect);
  elapsed += game.getFrameMs();
  if (elapsed >= duration) {
    game.popState();
    return 0;
  }
  const int c = FlashLevel(elapsed, duration);
  // The top state draws last: the whole picture is brightened.
  game.getBackPlane()->AddColor(ColourOf(c * red / 255, c * green / 255, c * blue / 255));
  return 0;
}

// --- the damage report ---------------------------------------------------------------

void CDungeonStateMessageForDamage::addLine(const std::string& text, int time) {
  // The two lists run in parallel, so an entry's text and time must be added together.
  lines.push_back(text);
  times.push_back(time);
}

void CDungeonStateMessageForDamage::clear() {
  header.clear();
  lines.clear();
  times.clear();
  // With -1 the next update starts at entry 0 without waiting.
  current = -1;
}

int CDungeonStateMessageForDamage::update() {
  CDungeonMain& game = *mainObject;
  int w = 0, h = 0;
  textPlane.GetSize(w, h);
  // Draws the text rendered by an earlier update, so a new line appears one frame after it is
  // taken up.
  if (w > 0 && h > 0) game.getBackPlane()->CopyKeyed(&textPlane, kMessageLeft, kMessageTop);
  elapsed += game.getFrameMs();
  if (current >= 0 && elapsed < times[static_cast<size_t>(current)]) return 0;
  elapsed = 0;
  // Clear and header entries take no time: the loop runs through them within one update until it
  // meets a line to show or the end of the list.
  for (;;) {
    ++current;
    if (current >= static_cast<int>(lines.size())) {
      game.popState();
      return 0;
    }
    const int time = times[static_cast<size_t>(current)];
    if (time == kClear) {
      shownLines.clear();
    } else if (time == kHeader) {
      header = lines[static_cast<size_t>(current)];
    } else if (time >= 0) {
      break;
    }
  }
  shownLines.push_back(lines[static_cast<size_t>(current)]);
  render();
  // The oldest lines give way until the text fits the window.
  for (;;) {
    textPlane.GetSize(w, h);
    // A header that is too tall by itself would never fit, so the loop also ends when no line is
    // left to drop.
    if (h <= kMessageHeightLimit || shownLines.empty()) break;
    shownLines.erase(shownLines.begin());
    render();
  }
  return 0;
}

void CDungeonStateMessageForDamage::render() {
  std::string text = header.empty() ? std::string() : header + "\n";
  for (std::size_t i = 0; i < shownLines.size(); ++i) text += (i == 0 ? "" : "\n") + shownLines[i];
  SetMessageFont(font);
  font.SetText(text);
  font.DrawToPlane(&textPlane, 0, kMessageWidth);
  // Black becomes the key colour for CopyKeyed, which leaves the picture behind the text visible.
  textPlane.SetColorKeyRGB(0, 0, 0);
}
