/*
 * Takes an enemy from the floor's weighted draw to the reward for beating it. The draw pushes the
 * encounter state, which builds the battle, updates it once a frame and turns its result into the
 * next states. An offline victory leads to the treasure box state, which moves through its phases
 * from update to update and shows outcomes through message states. The battle counter links the
 * two: the encounter raises it on entry, and the box reads it to decide whether it appears and
 * whether it holds an item.
 */
#include "game/dungeon/play/EncounterStates.h"

#include <algorithm>
#include <vector>

#include "game/battle/DungeonBattle.h"
#include "game/dungeon/play/DungeonMove.h"
#include "game/dungeon/play/EventRunner.h"
#include "game/dungeon/play/EventStates.h"
#include "game/dungeon/play/MessageStates.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonNetwork.h"
#include "game/rules/Saturate.h"
#include "game/flow/Globals.h"
#include "game/rules/DungeonEnemy.h"
#include "game/rules/DungeonItem.h"
#include "toveSDK/frame/StringHelpers.h"

namespace {

// A missing network object counts as offline, so callers need no null check of their own.
bool Offline(CDungeonMain& game) {
  return game.getNetwork() == nullptr || game.getNetwork()->mode() == CDungeonNetwork::Offline;
}

// The trap skills, strongest first, and what each divides the trap by.
constexpr struct {
  // The search stops at the first skill a member has, so the order matters: someone with both 302
  // and 304 gets divisor 8.
  int command;
  int divisor;
} kTrapSkills[] = {{304, 8}, {303, 4}, {302, 2}};

}  // namespace

// --- where encounters come from --------------------------------------------------

void CDungeonMain::pushEnemyEncounter(const std::string& enemyName) {
  pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateEventEnemy(enemyName)));
}

void CDungeonStateMove::startRandomBattle() {
  CDungeonMain& game = *mainObject;
  const std::vector<AppEnemy>& list = game.m_map.appEnemies;
  if (game.m_partyHidden || list.empty()) return;
  // Entries of weight 0 or below stay in the floor's table but are never
  // drawn: only positive weights count.
  long long sum = 0;
  // The sum is 64 bits wide so that many large weights cannot overflow it; the check below keeps
  // it within the unsigned range Random takes.
  for (const AppEnemy& e : list) sum += std::max(e.weight, 0);
  if (sum <= 0 || sum > 0xFFFFFFFFLL) return;
  const long long roll = Random(static_cast<unsigned>(sum));
  long long total = 0;
  for (const AppEnemy& e : list) {
    if (e.weight <= 0) continue;
    total += e.weight;
    // The comparison is strict because the roll starts at 0. With weights 3, 0 and 5 the sum is 8:
    // rolls 0 to 2 pick the first entry, 3 to 7 the third.
    if (total > roll) {
      game.pushEnemyEncounter(e.name);
      return;
    }
  }
}

// --- the encounter ---------------------------------------------------------------------

CDungeonStateEventEnemy::~CDungeonStateEventEnemy() {
  // The battle holds a copy of the template: it goes first.
  battle = Count_Ptr<CDungeonBattle>();
  enemyTemplate = Count_Ptr<CDungeonEnemy>();
}

int CDungeonStateEventEnemy::enter() {
  CDungeonMain& game = *mainObject;
  game.m_lastBattleResult = 0;
  // Counted on entry, whatever the outcome, so a battle that ends in flight also moves the box
  // rhythm on.
  if (Offline(game)) ++game.m_battleCount;
  enemyTemplate = FindEnemy(enemyName);
  if (!enemyTemplate) {
    game.replaceState(NewKeyInMessage("イベント：敵出現\\n敵名：" + enemyName, 100, false));
  }
  return 0;
}

int CDungeonStateEventEnemy::update() {
  CDungeonMain& game = *mainObject;
  if (game.m_viewFadeCounter >= 0) return 0;
  if (!enemyTemplate) {
    // enter has put the report of the missing enemy in this state's place.
    game.popState();
    return 0;
  }
  // Made only once the view fade is over, and kept for the updates that follow.
  if (!battle) battle = game.createBattle(enemyTemplate);
  const int result = battle->update();
  // A result of 0 or below means the battle goes on, and this state stays on the stack.
  if (result <= 0) return 0;
  game.popState();
  game.m_lastBattleResult = result;
  switch (result) {
    case 1:
      game.m_escapeCount = 0;
      if (Offline(game)) {
        auto* box = new CDungeonStateEventTreasureBox;
        // The box is worth 80 to 120 percent of the enemy's experience: 200 gives 160 to 240. The
        // product is formed in 64 bits and narrowed only at the end.
        box->value = Saturate(static_cast<int64_t>(enemyTemplate->getExp()) * (80 + Random(41)) / 100);
        game.replaceState(Count_Ptr<CDungeonStateBase>(box));
      }
      break;
    case 2:
      // The move to the title lies below the message: it runs once the
      // player has read that the party is gone.
      if (Offline(game)) {
        auto* toTitle = new CFloorEventMove;
        toTitle->mapName = "全滅";
        toTitle->set(0, 0, 0);
        // No floor list holds this event, so true makes the move state its owner, which deletes it
        // in its destructor.
        game.pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateEventMove(true, toTitle)));
      }
      game.pushState(NewKeyInMessage("パーティは全滅した…。", 500, true));
      break;
    case 3:
      // Flights add up until a victory sets the count back to 0; a wipe-out leaves it as it is.
      ++game.m_escapeCount;
      break;
    default:
      break;
  }
  return 0;
}

// --- the treasure box --------------------------------------------------------------------

int UnlockRate(int value, int divisor, int luck) {
  // The rate is first the chance of failure. Value 1000, divisor 4 and luck 20 give 50, less 10
  // for luck, so 40 and a result of 60. With divisor 1 it would be 190, cut to 98, and the result
  // is 2.
  int rate = value / 5 / std::max(divisor, 1);
  rate -= std::max(luck, 0) / 2;
  rate = std::clamp(rate, 2, 98);
  return 100 - rate;
}

int CDungeonStateEventTreasureBox::enter() {
  CDungeonMain& game = *mainObject;
  // A box only after every second battle, and never in network play.
  if (!Offline(game) || game.m_battleCount % 2 != 0) {
    game.popState();
    return 0;
  }
  const std::vector<CDungeonCharacter*> party = game.partyCharacters();
  // The limit of 4 matches the size of unlockRate.
  for (std::size_t i = 0; i < party.size() && i < 4; ++i) {
    const CDungeonCharacter& member = *party[i];
    unlockRate[i] = 0;
    // A member without HP keeps rate 0 and gets no menu entry, so cannot be chosen.
    if (CurrentHp(member) <= 0) continue;
    int divisor = 1;
    for (const auto& skill : kTrapSkills) {
      if (member.hasCommand(skill.command)) {
        divisor = skill.divisor;
        break;
      }
    }
    int64_t luck = member.getStatus(kStatLuck, true);
    for (int slot = 0; slot < 6; ++slot) luck += member.getEquip(slot).getBonus(kStatLuck);
    unlockRate[i] = UnlockRate(value, divisor, Saturate(luck));
    // The entry's result is the party position, not the menu row, so it still indexes unlockRate
    // correctly when fainted members were left out.
    selector.addItem(0, member.getName(),
                     member.getName() + "が宝箱を開けます。\n（開錠率" + std::to_string(unlockRate[i]) + "％）",
                     static_cast<int>(i), true);
  }
  selector.addItem(0, "宝箱を開けない", "宝箱をあきらめます。", -1, true);
  phase = 0;
  picture = 0;
  money = value;
  // Every second box adds an item: battle 2 gives money alone, battle 4 money and perhaps an item.
  if (game.m_battleCount % 4 == 0) {
    // Items of the quest type's item files worth less than 7.5 boxes.
    std::vector<int> candidates;
    // For a value of 100 the limit is 750, so prices 0 to 749 qualify. The numbering starts at 1
    // because loot 0 means no item.
    const long long limit = 7LL * value + value / 2;
    for (int n = 1; n < GetItemFileEnd(game.m_questType); ++n) {
      const int price = GetItemPriceByIndex(n);
      if (price >= 0 && price < limit) candidates.push_back(n);
    }
    loot = candidates.empty() ? 0 : candidates[Random(static_cast<unsigned>(candidates.size()))];
  }
  boxes[0].Load("data/battle/box1.bmp", false);
  boxes[1].Load("data/battle/box2.bmp", false);
  return 0;
}

int CDungeonStateEventTreasureBox::drawBelow() {
  // The check also covers the initial -1, which would index outside boxes.
  if (picture == 0 || picture == 1) mainObject->getBackPlane()->Copy(&boxes[picture], 5, 5);
  return 0;
}

int CDungeonStateEventTreasureBox::update() {
  CDungeonMain& game = *mainObject;
  if (game.m_viewFadeCounter >= 0) return 0;
  // While this state is on top it has to draw the box itself, before any phase acts.
  drawBelow();
  switch (phase) {
    case 0:
      phase = 1;
      selector.open(8, 8, true, -1);
      break;
    case 1: {
      if (!selector.isFinished()) break;
      const int chosen = selector.result;
      if (chosen < 0 || chosen >= 4) {
        // Random(100) gives 0 to 99, so a rate of 60 succeeds on 0 to 59. The contents wait for
        // the next update, which draws the open box first.
        game.replaceState(NewKeyInMessage("宝箱をあきらめました。", 100, true));
      } else if (static_cast<int>(Random(100)) < unlockRate[chosen]) {
        phase = 2;
        picture = 1;
      } else {
        springTrap();
      }
      break;
    }
    case 2:
      takeContents();
      break;
    case 3:
      offerThrowAway();
      break;
    case 4: {
      if (!selector.isFinished()) break;
      const int chosen = selector.result;
      if (chosen >= 0 && chosen < static_cast<int>(game.m_inventory.size())) {
        // The message takes the item's name before the erase below removes the item.
        game.pushState(NewKeyInMessage(game.m_inventory[static_cast<std::size_t>(chosen)].getDisplayName() + "を捨てました。",
                                       400, true));
        game.m_inventory.erase(game.m_inventory.begin() + chosen);
      }
      // Reached whether or not an item was removed, so the list is offered once.
      phase = 5;
      break;
    }
    case 5:
      phase = 6;
      break;
    default:
      game.popState();
      break;
  }
  return 0;
}

void CDungeonStateEventTreasureBox::springTrap() {
  CDungeonMain& game = *mainObject;
  // The trap hits with a tenth of the worth: a box of 1000 deals each member 80 to 120, drawn
  // separately and limited by the member's HP.
  value /= 10;
  const int time = game.getMessageTime();
  auto* report = new CDungeonStateMessageForDamage;
  report->addLine("開錠に失敗！", time);
  report->addLine("罠が発動した！", time);
  // The two lines shown so far are removed and come back as the header, so they stay above the
  // damage lines without appearing twice.
  report->addLine("", CDungeonStateMessageForDamage::kClear);
  report->addLine("開錠に失敗！\n罠が発動した！", CDungeonStateMessageForDamage::kHeader);
  for (CDungeonCharacter* member : game.partyCharacters()) {
    const int cap = CurrentHp(*member);
    if (cap <= 0) continue;
    const int damage = FieldDamage(value, cap, true);
    // HP drops here, before the report is seen; the report only repeats the numbers.
    if (damage > 0) member->addHp(-damage);
    report->addLine(FieldDamageLine(member->getName(), damage), time);
  }
  game.popState();
  game.pushState(Count_Ptr<CDungeonStateBase>(report));
  // Pushed last and therefore on top: the flash runs first, and the report starts once it is gone.
  game.pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateFlushAndSE(500)));
}

void CDungeonStateEventTreasureBox::takeContents() {
  CDungeonMain& game = *mainObject;
  std::string text = "開錠に成功！\n";
  if (money > 0) {
    game.addRia(money);
    text += std::to_string(money) + "Riaを得た！\n";
  }
  if (loot > 0) {
    // With a full inventory the player throws one item away afterwards.
    if (static_cast<int>(game.m_inventory.size()) >= kInventoryLimit) phase = 3;
    const CDungeonItem item = GetItemByIndex(loot);
    game.m_inventory.push_back(item);
    text += item.getDisplayName() + "を得た！\n";
  }
  StrTrimRight(text, 0x1F);
  game.pushState(NewKeyInMessage(text, 400, true));
  // Still 2 means there was room, so the throw-away phases are skipped.
  if (phase == 2) phase = 5;
}

void CDungeonStateEventTreasureBox::offerThrowAway() {
  CDungeonMain& game = *mainObject;
  phase = 4;
  // The selector still holds the members from the unlock menu.
  selector.clear();
  const int count = static_cast<int>(game.m_inventory.size());
  // Indexes 0 to 6 fill page 0 and 7 starts page 1. The entry's result is the inventory index that
  // phase 4 erases, so the inventory must keep its order until then.
  for (int i = 0; i < count && i / kItemsPerPage < CDungeonSelect::kPages; ++i) {
    const CDungeonItem& item = game.m_inventory[static_cast<std::size_t>(i)];
    selector.addItem(i / kItemsPerPage, item.getDisplayName(), "どのアイテムを捨てますか？" + item.getDescription(), i,
                     true);
  }
  // Cancelling leaves the item just found behind.
  selector.open(8, 8, true, count - 1);
}
