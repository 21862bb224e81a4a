// Every quest of the generated data folder played through the dungeon loop
// by a scripted player: from the quest's first floor the party walks, with
// injected keys, to every event cell of every floor it reaches, along routes
// found here by a breadth-first search over the floor as the game's reader
// gives it (walls and doors of the grid), takes the stairs to the next floor
// and finally ends the quest at its clear cell and goes back to town.
// Random encounters and the floors' enemies are fought out with the command
// window (decide: the first command on the first target).
//
// Each run of the runner (the events of one step onto an event cell) is
// compared with what those events must do, worked out here from the event
// list, the choices the player made and the items carried: the messages
// shown, the questions asked, the moves made, the cures, the damage, the
// save point, the fights won and the quest clear, in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/dungeon/AquaDungeonMap.h"
#include "game/dungeon/FloorEvent.h"
#include "game/dungeon/play/CampMenu.h"
#include "game/dungeon/play/DungeonMove.h"
#include "game/dungeon/play/EncounterStates.h"
#include "game/dungeon/play/EventRunner.h"
#include "game/dungeon/play/EventStates.h"
#include "game/dungeon/play/tests/FieldTestKit.h"
#include "game/flow/Globals.h"
#include "game/rules/DungeonItem.h"
#include "game/rules/QuestDefinition.h"
#include "game/save/SaveFile.h"
#include "game/town/Town.h"

namespace {

using tove_field_test::Field;
using tove_field_test::RunField;
namespace kit = tove_field_test;

// --- the floors as the game's reader gives them -----------------------------

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Cell {
  int x, y;
  bool operator<(const Cell& o) const { return x != o.x ? x < o.x : y < o.y; }
  bool operator==(const Cell&) const = default;
};

constexpr int kStepX[4] = {0, 1, 0, -1}, kStepY[4] = {-1, 0, 1, 0};

// The first direction of a shortest walk from `from` to `to` under the
// walking rule (a side of kind 0 or 7 and up can be crossed, a target cell
// must be floor and inside the grid), not through the cells in `avoid`;
// -1 when there is none.
int FirstStep(const CAquaDungeonMap& map, Cell from, Cell to, const std::set<Cell>& avoid) {
  const int w = map.getWidth(), h = map.getHeight();
  std::vector<int> first(static_cast<size_t>(w) * h, -2);
  std::deque<Cell> queue{from};
  first[static_cast<size_t>(from.y) * w + from.x] = -1;
  while (!queue.empty()) {
    const Cell c = queue.front();
    queue.pop_front();
    if (c == to) return first[static_cast<size_t>(c.y) * w + c.x];
    for (int d = 0; d < 4; ++d) {
      const int kind = map.getWall(c.x, c.y, d);
      const Cell n{c.x + kStepX[d], c.y + kStepY[d]};
      if (kind < 0 || (kind >= 1 && kind <= 6)) continue;
      if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || map.getEventNumber(n.x, n.y) == 255) continue;
      if (!(n == to) && avoid.count(n) != 0) continue;
      int& seen = first[static_cast<size_t>(n.y) * w + n.x];
      if (seen != -2) continue;
      seen = c == from ? d : first[static_cast<size_t>(c.y) * w + c.x];
      queue.push_back(n);
    }
  }
  return -1;
}

template <class T>
const T* As(const Count_Ptr<CFloorEventBase>& e) {
  return dynamic_cast<const T*>(e.get());
}

// The index of the label event of that name, or the list's length.
size_t LabelAt(const CFloorEventVector& list, const std::string& label) {
  for (size_t i = 0; i < list.size(); ++i)
    if (const auto* l = As<CFloorEventLabel>(list[i]); l != nullptr && l->label == label) return i;
  return list.size();
}

// Whether running the list from the label on leaves the dungeon by the
// scene word "街" (before any jump).
bool LeadsToTown(const CFloorEventVector& list, const std::string& label) {
  for (size_t i = LabelAt(list, label); i < list.size(); ++i) {
    if (As<CFloorEventJump>(list[i]) != nullptr) return false;
    if (const auto* m = As<CFloorEventMove>(list[i]); m != nullptr && m->mapName == "街") return true;
  }
  return false;
}

// What one event cell holds, as far as the player's plan needs it.
struct CellPlan {
  int number = 0;
  std::vector<std::string> floorsReached;  // map files its moves load
  bool questClear = false;
  bool itemCheck = false;
  std::string item;            // the item it checks for
  int choicesToTry = 0;        // options of its questions that stay in the dungeon
  bool canLeave = false;       // one of its choices leads to town
};

struct Floor {
  std::string file;
  CAquaDungeonMap map;
  std::map<Cell, CellPlan> cells;
};

// --- the expected course of one run of the runner ---------------------------

// A data text as the message window shows it: backslash and n, read
// character by character (a Shift-JIS character's second byte may be a
// backslash), become a line break.
std::string Shown(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < line.size()) {
      out += line.substr(i++, 2);
    } else if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += line[i];
    }
  }
  return out;
}

struct Course {
  std::vector<std::string> steps;
  std::set<std::string> kinds;  // the kinds of the events that ran
};

// The events of a cell as the player meets them: messages, questions
// (answered with `answers` in order), moves (to floor files; a move with
// no map name stays on `file`), cures, fights won, damage with its report,
// the save point and the quest clear. Labels, jumps and item checks only
// steer.
Course Expected(const CFloorEventVector& list, const std::vector<int>& answers, const std::set<std::string>& carried,
                std::string file, int direction) {
  Course c;
  size_t i = 0, answer = 0;
  std::string label;
  for (int guard = 0; guard < 1000; ++guard) {
    if (!label.empty()) {
      i = LabelAt(list, label);
      label.clear();
    }
    if (i >= list.size()) break;
    const Count_Ptr<CFloorEventBase>& e = list[i++];
    const std::string kind = e->getKindName();
    c.kinds.insert(kind);
    if (const auto* m = As<CFloorEventMessage>(e)) {
      c.steps.push_back("文:" + (m->lines.empty() ? std::string() : Shown(m->lines[0])));
    } else if (const auto* m = As<CFloorEventMove>(e)) {
      if (m->mapName == "街" || m->mapName == "全滅") {
        c.steps.push_back("移動:" + m->mapName);
        break;
      }
      if (!m->mapName.empty()) file = m->mapName;
      if (m->direction >= 0 && m->direction <= 3) direction = m->direction;
      c.steps.push_back("移動:" + file + ":" + std::to_string(m->x) + "," + std::to_string(m->y) + "," +
                        std::to_string(direction));
    } else if (const auto* m = As<CFloorEventItemCheck>(e)) {
      if (carried.count(m->itemName) != 0) label = m->jumpLabel;
    } else if (const auto* m = As<CFloorEventSelect>(e)) {
      c.steps.push_back("選択:" + Shown(m->question));
      const int chosen = answer < answers.size() ? answers[answer++] : -1;
      if (chosen < 0 || chosen >= static_cast<int>(m->options.size())) break;
      label = m->options[chosen].label;
    } else if (const auto* m = As<CFloorEventCure>(e)) {
      const char* subject[3] = {"ＨＰ", "ＣＰ", "ＨＰとＣＰ"};
      if (m->cureKind >= 0 && m->cureKind <= 2) c.steps.push_back(std::string("文:") + subject[m->cureKind] + "が回復したよ。");
    } else if (const auto* m = As<CFloorEventEnemyApproach>(e)) {
      c.steps.push_back("敵出現:" + m->enemyName + ":勝利");
    } else if (As<CFloorEventSavePoint>(e) != nullptr) {
      c.steps.push_back("セーブポイント");
      c.steps.push_back("文:セーブしました。");
    } else if (const auto* m = As<CFloorEventJump>(e)) {
      label = m->target;
    } else if (As<CFloorEventDamage>(e) != nullptr) {
      c.steps.push_back("ダメージ");
      c.steps.push_back("ダメージ報告");
    } else if (As<CFloorEventQuestClear>(e) != nullptr) {
      c.steps.push_back("クエストクリア");
    }
  }
  return c;
}

// --- the player -------------------------------------------------------------

// TOVE_WALK_TRACE=1 prints the player's keys, goals and every change of the
// top state (Shift-JIS), to follow a walk that went astray.
bool Tracing() { return std::getenv("TOVE_WALK_TRACE") != nullptr; }

class QuestWalk {
 public:
  QuestWalk(Field& f, CDungeonMain& game) : f(f), game(game) {}

  // Reads the floor (and, through its moves, every floor it leads to) with
  // the game's reader.
  void survey(const std::string& file) {
    if (file.empty() || file == "街" || file == "全滅" || floors.count(file) != 0) return;
    Floor& floor = floors[file];
    floor.file = file;
    std::istringstream in(ReadFile(file));
    floor.map.load(in);
    std::vector<std::string> next;
    for (int y = 0; y < floor.map.getHeight(); ++y)
      for (int x = 0; x < floor.map.getWidth(); ++x) {
        const int number = floor.map.getEventNumber(x, y);
        if (number <= 0 || number >= 255) continue;
        CellPlan plan;
        plan.number = number;
        const CFloorEventVector& list = floor.map.getFloorEvents(number);
        for (const auto& e : list) {
          if (const auto* m = As<CFloorEventMove>(e); m != nullptr && !m->mapName.empty() && !m->isSceneWord()) {
            plan.floorsReached.push_back(m->mapName);
            next.push_back(m->mapName);
          }
          if (As<CFloorEventQuestClear>(e) != nullptr) plan.questClear = true;
          if (const auto* m = As<CFloorEventItemCheck>(e)) {
            plan.itemCheck = true;
            plan.item = m->itemName;
          }
          if (const auto* m = As<CFloorEventSelect>(e)) {
            for (const FloorSelectOption& o : m->options) {
              if (LeadsToTown(list, o.label)) {
                plan.canLeave = true;
              } else {
                ++plan.choicesToTry;
              }
            }
          }
        }
        floor.cells[{x, y}] = plan;
      }
    for (const std::string& n : next) survey(n);
  }

  // One pump of the dungeon loop: observes the states and presses a key.
  // False ends the run (a safety limit).
  bool pump(int n) {
    f.clock.Advance(50);
    observe();
    if (held != 0) {
      f.app.key(held, false);
      held = 0;
      return n < kPumpLimit;
    }
    held = decide();
    if (held != 0) f.app.key(held, true);
    if (held != 0 && Tracing()) std::printf("  pump %d key %d\n", n, held);
    return n < kPumpLimit;
  }

  // After the loop: a runner still open when the party left for town ends.
  void finish() {
    if (runner != nullptr && game.m_mapName == "街") {
      seen.push_back("移動:街");
      closeRun(true);
    }
  }

  static constexpr int kPumpLimit = 60000;

  Field& f;
  CDungeonMain& game;
  std::map<std::string, Floor> floors;
  std::map<std::pair<std::string, Cell>, int> visits;
  std::map<std::pair<std::string, Cell>, int> answered;  // non-leaving answers given
  std::set<std::string> kindsRun;                        // kinds of the runs that went as expected
  std::vector<std::string> problems;
  int fights = 0, randomFights = 0, runs = 0, saves = 0, campMenus = 0;

 private:
  bool onStack(const std::function<bool(CDungeonStateBase*)>& is) {
    for (const GameStateEntry& e : game.getStateStack()->entries())
      if (is(e.state.get())) return true;
    return false;
  }
  template <class T>
  bool onStack() {
    return onStack([](CDungeonStateBase* s) { return dynamic_cast<T*>(s) != nullptr; });
  }
  Cell here() const { return {game.m_x, game.m_y}; }
  std::string file() const { return game.m_mapName; }

  // --- what happens -------------------------------------------------------
  void observe() {
    CDungeonStateBase* top = game.getStateStack()->top();
    CDungeonStateEvent* r = nullptr;
    for (const GameStateEntry& e : game.getStateStack()->entries())
      if (auto* s = dynamic_cast<CDungeonStateEvent*>(e.state.get())) r = s;
    if (r != runner) {
      if (runner != nullptr) closeRun();
      if (r != nullptr) openRun(r);
    }
    // A fight: its result once its state is gone (a won fight leaves a
    // treasure box in its place, which is not part of the cell's events).
    if (fight != nullptr && !onStack([&](CDungeonStateBase* s) { return s == fight; })) {
      if (runner != nullptr) seen.push_back("敵出現:" + fightName + (game.m_lastBattleResult == 1 ? ":勝利" : ":負け"));
      if (game.m_lastBattleResult != 1) problems.push_back("lost a fight with " + fightName);
      fight = nullptr;
    }
    if (top == lastTop) return;
    lastTop = top;
    if (Tracing())
      std::printf("%s (%d, %d) %d: %s\n", file().c_str(), game.m_x, game.m_y, game.m_direction,
                  top != nullptr ? typeid(*top).name() : "-");
    if (auto* enemy = dynamic_cast<CDungeonStateEventEnemy*>(top); enemy != nullptr && fight == nullptr) {
      fight = enemy;
      fightName = enemy->enemyName;
      ++fights;
      if (runner == nullptr) ++randomFights;
      return;
    }
    // Only the cell's own events count: nothing of a fight or its box.
    if (runner == nullptr || fight != nullptr || onStack<CDungeonStateEventTreasureBox>()) return;
    if (auto* m = dynamic_cast<CDungeonStateMessageWithKeyIn*>(top)) {
      const std::string text = ToMultiByte(m->message.text);
      if (!seen.empty() && seen.back() == "ダメージ") {
        checkDamageReport(text);
        seen.push_back("ダメージ報告");
        return;
      }
      if (text.find("が回復したよ。") != std::string::npos) checkCured(text);
      if (text == "セーブしました。") checkSaved();
      seen.push_back("文:" + text);
    } else if (dynamic_cast<CDungeonStateEventDamage*>(top) != nullptr) {
      hpBefore = hitPoints();
      // The runner has just taken the damage event.
      damageValue = 0;
      if (runner->nextIndex >= 1 && runner->nextIndex <= static_cast<int>(runner->events.size()))
        if (const auto* d = As<CFloorEventDamage>(runner->events[runner->nextIndex - 1])) damageValue = d->getDamage();
      seen.push_back("ダメージ");
    } else if (dynamic_cast<CDungeonStateEventSavePoint*>(top) != nullptr) {
      seen.push_back("セーブポイント");
    } else if (dynamic_cast<CDungeonStateEventQuestClear*>(top) != nullptr) {
      seen.push_back("クエストクリア");
    }
    notePlace();
  }

  // A move shows as a new place (floor, cell, facing) while the runner runs.
  void notePlace() {
    const std::string place = file() + ":" + std::to_string(game.m_x) + "," + std::to_string(game.m_y) + "," +
                              std::to_string(game.m_direction);
    if (place != runPlace) seen.push_back("移動:" + place);
    runPlace = place;
  }

  void openRun(CDungeonStateEvent* r) {
    runner = r;
    ++runs;
    runFile = file();
    runCell = here();
    runDirection = game.m_direction;
    runPlace = file() + ":" + std::to_string(game.m_x) + "," + std::to_string(game.m_y) + "," + std::to_string(game.m_direction);
    seen.clear();
    answers.clear();
    carried.clear();
    for (const CDungeonItem& item : game.m_inventory) carried.insert(item.getDisplayName());
    ++visits[{runFile, runCell}];
    // A cell that cures finds the party at half its HP and CP.
    bool cures = false;
    for (const auto& e : floors[runFile].map.getFloorEvents(floors[runFile].cells[runCell].number))
      cures = cures || As<CFloorEventCure>(e) != nullptr;
    if (cures)
      for (int i : game.m_party) {
        CDungeonCharacter& c = *game.m_characters[i];
        c.setHp(c.getHpMax(true) / 2);
        c.setCp(c.getCpMax(true) / 2);
      }
  }

  void closeRun(bool leftForTown = false) {
    if (!leftForTown) notePlace();
    runner = nullptr;
    Floor& floor = floors[runFile];
    const auto cell = floor.cells.find(runCell);
    if (cell == floor.cells.end()) {
      problems.push_back(runFile + ": a runner on a cell without events");
      return;
    }
    // The survey's own reading of the floor: the cell's list.
    const Course want = Expected(floor.map.getFloorEvents(cell->second.number), answers, carried, runFile, runDirection);
    if (seen != want.steps) {
      std::string text = runFile + " (" + std::to_string(runCell.x) + ", " + std::to_string(runCell.y) + "):\n  seen:";
      for (const std::string& s : seen) text += " [" + s + "]";
      text += "\n  want:";
      for (const std::string& s : want.steps) text += " [" + s + "]";
      problems.push_back(text);
    } else {
      kindsRun.insert(want.kinds.begin(), want.kinds.end());
    }
  }

  std::vector<int> hitPoints() {
    std::vector<int> hp;
    for (int i : game.m_party) hp.push_back(game.m_characters[i]->getHp());
    return hp;
  }

  // One line per member: "<name>に<n>ダメージ！" with the HP it lost, or
  // "<name>はダメージなし！" for one who had no HP to spare; nobody falls.
  void checkDamageReport(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::vector<int> after = hitPoints();
    if (lines.size() != after.size()) {
      problems.push_back("damage report: " + text);
      return;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string name = game.m_characters[game.m_party[i]]->getName();
      const int lost = hpBefore[i] - after[i];
      const std::string want = lost > 0 ? name + "に" + std::to_string(lost) + "ダメージ！" : name + "はダメージなし！";
      if (lines[i] != want || after[i] < 1) problems.push_back("damage report line " + lines[i] + ", want " + want);
      // 80 to 120 percent of the event's value, at least 1, leaving 1 HP.
      const int low = std::max(1, damageValue * 80 / 100), high = std::max(1, damageValue * 120 / 100);
      if (lost > high || (lost < low && lost != hpBefore[i] - 1))
        problems.push_back(name + " lost " + std::to_string(lost) + " HP to damage " + std::to_string(damageValue));
    }
  }

  // The subjects named are at their maximum again, the others still at the
  // half they were lowered to.
  void checkCured(const std::string& text) {
    const bool hp = text.rfind("ＨＰ", 0) == 0, cp = text.find("ＣＰ") != std::string::npos;
    for (int i : game.m_party) {
      CDungeonCharacter& c = *game.m_characters[i];
      const int hpWant = hp ? c.getHpMax(true) : c.getHpMax(true) / 2;
      const int cpWant = cp ? c.getCpMax(true) : c.getCpMax(true) / 2;
      if (c.getHp() != hpWant || c.getCp() != cpWant)
        problems.push_back(text + ": " + c.getName() + " has HP " + std::to_string(c.getHp()) + ", CP " + std::to_string(c.getCp()));
    }
  }

  void checkSaved() {
    ++saves;
    SaveGame saved;
    if (ReadSaveFile(SaveSlotFileName(0), saved) != 0 || saved.mapName != file() || saved.x != game.m_x || saved.y != game.m_y)
      problems.push_back("the save point did not save the party's place in slot 0");
  }

  // --- what the player does -------------------------------------------------
  int decide() {
    CDungeonStateBase* top = game.getStateStack()->top();
    // A new question may take the place of the last one in memory.
    if (dynamic_cast<CDungeonStateEventSelect*>(top) == nullptr) choosing = nullptr;
    if (top != pressedOn) pressedOn = nullptr;
    if (auto* s = dynamic_cast<CDungeonStateEventSelect*>(top)) return answer(*s);
    if (auto* s = dynamic_cast<CDungeonStateEventSavePoint*>(top)) {
      // はい, then the first slot: both the first item of their windows.
      if (!s->select.active || s->select.state != CDungeonSelect::Choosing || s->select.cursor != 0) return 0;
      return kit::kDikDecide;
    }
    if (dynamic_cast<CDungeonStateMove*>(top) != nullptr) return walk();
    // A message: decide once it has typed out (keys reach the game a pump
    // after they are put in, so an early press could land on the state
    // after it).
    if (auto* m = dynamic_cast<CDungeonStateMessageWithKeyIn*>(top)) {
      if (m->message.shown < static_cast<int>(m->message.text.size())) return 0;
      if (m == pressedOn && ++pressWait < 8) return 0;
      pressedOn = m;
      pressWait = 0;
      return kit::kDikDecide;
    }
    // Fights and treasure boxes (the first member opens it): decide.
    if (dynamic_cast<CDungeonStateEventEnemy*>(top) != nullptr || dynamic_cast<CDungeonStateEventTreasureBox*>(top) != nullptr)
      return kit::kDikDecide;
    // A decide left over from a fight's last frame opens the camp menu on
    // the walking state: closed again, as a player would.
    if (dynamic_cast<CDungeonStateShowMenu2*>(top) != nullptr) {
      ++campMenus;
      return kit::kDikCancel;
    }
    // The other states run on their own.
    return 0;
  }

  int answer(CDungeonStateEventSelect& s) {
    CDungeonSelect& w = s.select;
    if (!w.active || w.state != CDungeonSelect::Choosing || w.cursor < 0 || w.inputDelay > 0) return 0;
    // Chosen once per question.
    if (&s != choosing) {
      choosing = &s;
      chosen = choose(s);
    }
    const int want = chosen;
    if (w.cursor < want) return kit::kDikDown;
    if (w.cursor > want) return kit::kDikUp;
    // The question, typed out by now, is in the course as it was shown.
    seen.push_back("選択:" + ToMultiByte(s.question.text));
    answers.push_back(want);
    return kit::kDikDecide;
  }

  // The first option not tried yet that keeps the party in the dungeon;
  // once they are all tried, on the last cell of the quest, one that leads
  // to town; otherwise the first that stays.
  int choose(CDungeonStateEventSelect&) {
    Floor& floor = floors[runFile];
    const CFloorEventVector& list = floor.map.getFloorEvents(floor.cells.at(runCell).number);
    const CFloorEventSelect* question = nullptr;
    size_t asked = 0;
    for (const auto& e : list)
      if (const auto* q = As<CFloorEventSelect>(e)) {
        if (asked++ == answers.size()) question = q;
      }
    if (question == nullptr) return 0;
    std::vector<int> staying, leaving;
    for (size_t i = 0; i < question->options.size(); ++i)
      (LeadsToTown(list, question->options[i].label) ? leaving : staying).push_back(static_cast<int>(i));
    int& tried = answered[{runFile, runCell}];
    if (tried < static_cast<int>(staying.size())) return staying[tried++];
    if (leaving.empty() || !allDone()) return staying.empty() ? 0 : staying[0];
    return leaving[0];
  }

  // --- the route --------------------------------------------------------------
  bool cellDone(const std::string& file, Cell c, const CellPlan& plan) const {
    const auto v = visits.find({file, c});
    const int n = v == visits.end() ? 0 : v->second;
    const auto a = answered.find({file, c});
    const int tried = a == answered.end() ? 0 : a->second;
    if (n == 0 || tried < plan.choicesToTry) return false;
    if (plan.itemCheck && n < 2) return false;  // without the item, then with it
    return true;
  }
  bool floorDone(const Floor& floor) const {
    for (const auto& [c, plan] : floor.cells)
      if (!cellDone(floor.file, c, plan)) return false;
    return true;
  }
  bool allDone() const {
    for (const auto& [name, floor] : floors)
      if (!floorDone(floor)) return false;
    return true;
  }

  // Picks the cell to walk to: unfinished cells of this floor that keep the
  // party here; then stairs not taken yet; then stairs to an unfinished
  // floor; at last the quest's end.
  bool target(Cell* out) {
    Floor& floor = floors[file()];
    const auto pick = [&](auto&& wanted) {
      for (const auto& [c, plan] : floor.cells)
        if (wanted(c, plan)) {
          *out = c;
          return true;
        }
      return false;
    };
    const auto visited = [&](Cell c) { return visits.count({floor.file, c}) != 0; };
    if (pick([&](Cell c, const CellPlan& p) {
          return p.floorsReached.empty() && !p.questClear && !(p.canLeave && p.choicesToTry == 0 && visited(c)) &&
                 !cellDone(floor.file, c, p);
        }))
      return true;
    if (pick([&](Cell c, const CellPlan& p) { return !p.floorsReached.empty() && !visited(c) && !p.questClear; })) return true;
    if (pick([&](Cell, const CellPlan& p) {
          if (p.questClear) return false;
          for (const std::string& to : p.floorsReached)
            if (!floorDone(floors[to])) return true;
          return false;
        }))
      return true;
    return pick([&](Cell, const CellPlan& p) { return p.questClear; });
  }

  int walk() {
    if (game.m_viewFadeCounter >= 0) return 0;
    Floor& floor = floors[file()];
    // Before a second call on a locked door: the item it asks for, as
    // bought in town.
    for (const auto& [c, plan] : floor.cells) {
      if (!plan.itemCheck || visits.count({floor.file, c}) == 0) continue;
      bool has = false;
      for (const CDungeonItem& item : game.m_inventory) has = has || item.getDisplayName() == plan.item;
      if (!has) {
        for (int i = 1; i < 2000 && !has; ++i) {
          const CDungeonItem item = GetItemByIndex(i);
          if (item.getDisplayName() == plan.item) {
            game.m_inventory.push_back(item);
            has = true;
          }
        }
        if (!has) problems.push_back("no item " + plan.item + " in the item files");
      }
    }
    Cell goal{};
    if (!target(&goal)) {
      problems.push_back(file() + ": nowhere to go");
      return 0;
    }
    if (Tracing() && !(goal == lastGoal))
      std::printf("  goal (%d, %d) from (%d, %d)\n", goal.x, goal.y, game.m_x, game.m_y);
    lastGoal = goal;
    std::set<Cell> avoid;
    for (const auto& [c, plan] : floor.cells)
      if (!(c == goal)) avoid.insert(c);
    int d = -1;
    if (here() == goal) {
      // Standing on the goal (a move put the party there, or its events
      // are to run again): step off, to come back.
      // Onto a cell without events where there is one.
      for (int pass = 0; pass < 2 && d < 0; ++pass)
        for (int k = 0; k < 4 && d < 0; ++k) {
          const Cell n{here().x + kStepX[k], here().y + kStepY[k]};
          if (pass == 0 && floor.cells.count(n) != 0) continue;
          if (FirstStep(game.m_map, here(), n, {}) == k) d = k;
        }
    } else {
      // Around other event cells where the floor allows; else through
      // those that keep the party on the floor; at worst through any.
      std::set<Cell> exits;
      for (const auto& [c, plan] : floor.cells)
        if (!(c == goal) && (!plan.floorsReached.empty() || plan.questClear)) exits.insert(c);
      d = FirstStep(game.m_map, here(), goal, avoid);
      if (d < 0) d = FirstStep(game.m_map, here(), goal, exits);
      if (d < 0) d = FirstStep(game.m_map, here(), goal, {});
    }
    if (d < 0) {
      if (!stuck) problems.push_back(file() + ": no way to (" + std::to_string(goal.x) + ", " + std::to_string(goal.y) + ")");
      stuck = true;
      return 0;
    }
    if (d == game.m_direction) return kit::kDikUp;
    if (d == (game.m_direction + 2) % 4) return kit::kDikDown;
    return d == (game.m_direction + 1) % 4 ? kit::kDikRight : kit::kDikLeft;
  }

  int held = 0;
  bool stuck = false;
  Cell lastGoal{-1, -1};
  CDungeonStateBase* pressedOn = nullptr;
  CDungeonStateEventSelect* choosing = nullptr;
  int chosen = 0;
  int pressWait = 0;
  CDungeonStateBase* lastTop = nullptr;
  CDungeonStateEvent* runner = nullptr;
  CDungeonStateBase* fight = nullptr;
  std::string fightName;
  std::string runFile, runPlace;
  Cell runCell{};
  int runDirection = 0;
  std::vector<std::string> seen;
  std::vector<int> answers;
  std::set<std::string> carried;
  std::vector<int> hpBefore;
  int damageValue = 0;
};

// --- the quests ---------------------------------------------------------------

struct QuestCase {
  int quest;  // position in quest.txt
  int type;   // 0 normal, 1 hard, 2 mirage
};

class QuestWalkTest : public testing::TestWithParam<QuestCase> {};

TEST_P(QuestWalkTest, EveryEventCellOfEveryFloorThenTheQuestClearAndBackToTown) {
  const QuestCase q = GetParam();
  RunField([&](Field& f, CDungeonMain& game) {
    ASSERT_EQ(symlink(TOVE_GAMEDATA_DIR "/data", "data"), 0);
    game.loadDefinitions();
    ASSERT_GT(QuestList.size(), static_cast<size_t>(q.quest));
    const QuestDefinition& quest = QuestList[q.quest];
    const std::string first = q.type == 2 ? quest.mirage : q.type == 1 ? quest.hard : quest.normal;
    ASSERT_FALSE(first.empty());
    GameRandom().SetSeed(static_cast<DWORD>(1000 + q.quest * 3 + q.type));
    // Four strong members: the floors' enemies, their boss included, fall
    // to plain attacks.
    const char* names[4] = {"アリス", "ボブ", "キャロル", "デイブ"};
    for (const char* name : names) {
      CDungeonCharacter* c = f.addMember(name, 4000, 4000, 200, 200);
      const int stats[6] = {600, 300, 300, 300, 300, 50};
      for (int j = 0; j < 6; ++j) c->setStatus(j, stats[j]);
    }
    game.m_questNumber = q.quest;
    game.m_questType = q.type;
    game.m_questClearMasks[q.type] = 0;
    game.getFrameRateKeeper()->SetFPS(0);
    ASSERT_TRUE(game.loadMap(first));

    QuestWalk walk(f, game);
    walk.survey(first);
    f.app.onPump = [&](int n) { return walk.pump(n); };
    const int end = game.runDungeon();
    f.app.onPump = nullptr;
    walk.finish();

    EXPECT_EQ(end, 1);
    EXPECT_EQ(game.m_mapName, "街");
    EXPECT_NE(game.m_questClearMasks[q.type] & (1u << QuestClearBit(q.quest)), 0u);
    for (const std::string& p : walk.problems) ADD_FAILURE() << p;
    // Every event cell of every floor was stepped on.
    for (const auto& [name, floor] : walk.floors)
      for (const auto& [c, plan] : floor.cells)
        EXPECT_NE(walk.visits.count({name, c}), 0u) << name << " (" << c.x << ", " << c.y << ") never visited";
    // Every kind of event the floors hold ran as it must.
    std::set<std::string> held;
    for (const auto& [name, floor] : walk.floors)
      for (const auto& [number, list] : floor.map.eventLists)
        for (const auto& e : list) held.insert(e->getKindName());
    for (const std::string& kind : held) EXPECT_NE(walk.kindsRun.count(kind), 0u) << kind << " never ran as expected";
    std::printf("quest %d type %d: %zu floors, %d runs, %d fights (%d random), %d saves, %d camp menus closed\n", q.quest,
                q.type, walk.floors.size(), walk.runs, walk.fights, walk.randomFights, walk.saves, walk.campMenus);
  });
}

std::string CaseName(const testing::TestParamInfo<QuestCase>& info) {
  const char* types[3] = {"Normal", "Hard", "Mirage"};
  return std::string("Quest") + std::to_string(info.param.quest) + types[info.param.type];
}

INSTANTIATE_TEST_SUITE_P(Quests, QuestWalkTest,
                         testing::Values(QuestCase{0, 0}, QuestCase{1, 0}, QuestCase{2, 0}, QuestCase{0, 1}, QuestCase{1, 1},
                                         QuestCase{2, 1}, QuestCase{0, 2}, QuestCase{1, 2}, QuestCase{2, 2}),
                         CaseName);

}  // namespace
