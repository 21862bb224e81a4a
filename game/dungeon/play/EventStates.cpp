#include "game/dungeon/play/EventStates.h"

#include <cstdint>

#include "game/dungeon/play/EventRunner.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/Globals.h"
#include "game/town/Town.h"
#include "toveSDK/frame/ErrorLog.h"

int CurrentHp(const CDungeonCharacter& member) { return std::min(member.getHp(), member.getHpMax(true)); }

int FieldDamage(int value, int cap, bool trap) {
  const long long percent = static_cast<long long>(Random(41)) + 80;
  long long damage = percent * value / 100;
  if (damage < 1) damage = 1;
  if (trap ? damage > cap : damage >= cap) damage = static_cast<long long>(cap) - 1;
  return static_cast<int>(damage);
}

std::string FieldDamageLine(const std::string& name, int damage) {
  if (damage > 0) return name + "に" + std::to_string(damage) + "ダメージ！";
  return name + "はダメージなし！";
}

// --- 文章 ---------------------------------------------------------------------------

int CDungeonStateEventMessage::enter() {
  // A message without a line has nothing to show: the event is skipped.
  if (m_event->lines.empty()) {
    mainObject->popState();
    return 0;
  }
  mainObject->replaceState(NewKeyInMessage(m_event->lines.front(), 70, false));
  return 0;
}

// --- 移動 ---------------------------------------------------------------------------

CDungeonStateEventMove::~CDungeonStateEventMove() {
  if (m_ownsEvent) delete m_event;
}

int CDungeonStateEventMove::enter() {
  CDungeonMain& game = *mainObject;
  const std::string name = m_event->mapName;
  if (m_event->isSceneWord()) {
    // The dungeon loop reads the scene word at the end of the frame.
    game.m_mapName = name;
    game.popState();
    return 0;
  }
  const int facing = game.m_direction;
  if (!name.empty()) {
    if (!game.loadMap(name)) Err.Out("CDungeonStateEventMove::enterでフロア「%s」を読めない", name.c_str());
  } else {
    game.m_viewFadeCounter = 1;
    game.m_lastFadeLevel = -1;
  }
  // A move within the floor was checked when the floor loaded; one to
  // another floor only now, against that floor. A position off the grid
  // leaves the party where the load put it.
  if (m_event->isInside(game.m_map.getWidth(), game.m_map.getHeight())) {
    game.m_x = m_event->x;
    game.m_y = m_event->y;
  } else {
    Err.Out("CDungeonStateEventMove::enterで移動先(%d,%d)がフロア「%s」の外", static_cast<int>(m_event->x),
            static_cast<int>(m_event->y), name.c_str());
  }
  // Another direction keeps the facing from before the move, not the new
  // floor's start direction.
  game.m_direction = m_event->direction >= 0 && m_event->direction <= 3 ? m_event->direction : facing;
  game.m_autoMap.markVisited(game.m_map, game.m_x, game.m_y);
  game.renderView();
  game.popState();
  return 0;
}

int CDungeonStateEventMove::update() {
  mainObject->popState();
  return 0;
}

// --- 所持 ---------------------------------------------------------------------------

int CDungeonStateEventItem::update() {
  for (const CDungeonItem& item : mainObject->m_inventory) {
    if (item.getDisplayName() == m_event->itemName) {
      m_runner->pendingLabel = m_event->jumpLabel;
      break;
    }
  }
  mainObject->popState();
  return 0;
}

// --- 選択 ---------------------------------------------------------------------------

int CDungeonStateEventSelect::enter() {
  question.mainObject = mainObject;
  question.stack = stack;
  question.enter();
  question.setText(m_event->question);
  question.interval = 70;
  question.lineMode = false;
  for (std::size_t i = 0; i < m_event->options.size(); ++i) {
    select.addLabel(0, m_event->options[i].text, static_cast<int>(i), true);
  }
  select.x = 5;
  select.y = 5;
  select.layout();
  return 0;
}

int CDungeonStateEventSelect::update() {
  // The menu opens once the question is typed out; the question stays.
  if (question.update() == 0) return 0;
  select.active = true;
  if (!select.isFinished()) return 0;
  const int chosen = select.result;
  if (chosen >= 0 && chosen < static_cast<int>(m_event->options.size())) {
    m_runner->pendingLabel = m_event->options[static_cast<std::size_t>(chosen)].label;
  }
  mainObject->popState();
  return 0;
}

// --- 回復 ---------------------------------------------------------------------------

int CDungeonStateEventCure::enter() {
  CDungeonMain& game = *mainObject;
  const int kind = m_event->cureKind;
  const char* subject = kind == 0 ? "ＨＰ" : kind == 1 ? "ＣＰ" : kind == 2 ? "ＨＰとＣＰ" : nullptr;
  if (subject == nullptr) {
    game.popState();
    return 0;
  }
  game.replaceState(NewKeyInMessage(std::string(subject) + "が回復したよ。", 70, false));
  // Fainted members too; HP or CP above the maximum stays.
  for (CDungeonCharacter* member : game.partyCharacters()) {
    if (kind != 1 && CurrentHp(*member) < member->getHpMax(true)) member->setHp(member->getHpMax(true));
    if (kind != 0 && std::min(member->getCp(), member->getCpMax(true)) < member->getCpMax(true))
      member->setCp(member->getCpMax(true));
  }
  return 0;
}

// --- セーブポイント ---------------------------------------------------------------

int CDungeonStateEventSavePoint::enter() {
  select.addItem(0, "はい", "セーブしますか？", 0, true);
  select.addItem(0, "いいえ", "セーブしますか？", -1, true);
  select.open(5, 5, true, -1);
  slotListShown = false;
  return 0;
}

int CDungeonStateEventSavePoint::update() {
  if (!select.isFinished()) return 0;
  CDungeonMain& game = *mainObject;
  const int chosen = select.result;
  if (chosen == -1) {
    game.popState();
    return 0;
  }
  game.setHelpLine(nullptr);
  if (!slotListShown) {
    select.clear();
    game.selectSaveSlot(&select, false, 5, 5);
    slotListShown = true;
    return 0;
  }
  const bool saved = game.saveGame(chosen);
  game.replaceState(NewKeyInMessage(saved ? "セーブしました。" : "セーブできませんでした。", 50, false));
  return 0;
}

// --- ジャンプ -----------------------------------------------------------------------

int CDungeonStateEventJump::enter() {
  mainObject->popState();
  return 0;
}

int CDungeonStateEventJump::update() {
  mainObject->popState();
  return 0;
}

// --- ダメージ -----------------------------------------------------------------------

int CDungeonStateEventDamage::enter() {
  elapsed = 0;
  mainObject->playSoundEffect(3);
  return 0;
}

int CDungeonStateEventDamage::update() {
  CDungeonMain& game = *mainObject;
  elapsed += game.getFrameMs();
  if (elapsed < duration) {
    // A red flash over the whole picture.
    const int t = FlashLevel(elapsed, duration);
    game.getBackPlane()->AddColor(ColourOf(t, t / 4, t / 4));
    return 0;
  }
  std::string text;
  for (CDungeonCharacter* member : game.partyCharacters()) {
    const int damage = FieldDamage(m_event->getDamage(), CurrentHp(*member), false);
    if (!text.empty()) text += "\n";
    text += FieldDamageLine(member->getName(), damage);
    if (damage > 0 && member->getHp() > 0) member->addHp(-damage);
  }
  game.replaceState(NewKeyInMessage(text, 750, true));
  return 0;
}

// --- クエストクリア -----------------------------------------------------------------

int CDungeonStateEventQuestClear::enter() {
  CDungeonMain& game = *mainObject;
  game.requestBgm(300, "data/sound/success.mp3", "data/sound/success.mid", false);
  // Only quests 0 to 15 of the normal, hard and mirage types keep a record;
  // network quests (type 3) and later quests set no bit.
  if (game.m_questNumber >= 0 && game.m_questNumber <= 15 && game.m_questType >= 0 && game.m_questType <= 2) {
    game.m_questClearMasks[game.m_questType] |= 1u << game.m_questNumber;
  }
  return 0;
}
