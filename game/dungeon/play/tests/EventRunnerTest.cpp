// The event runner's order (labels, jumps, choices, missing labels, the
// wait for the view fade), the flash's arithmetic on a known picture and
// the damage report's timeline and picture.
#include "game/dungeon/play/EventRunner.h"

#include <gtest/gtest.h>

#include "game/dungeon/play/EventStates.h"
#include "game/dungeon/play/tests/FieldTestKit.h"

namespace {

using tove_field_test::Field;
using tove_field_test::RunField;

CFloorEventBase* Message(const std::string& text) {
  auto* e = new CFloorEventMessage;
  e->lines.push_back(text);
  return e;
}
CFloorEventBase* Label(const std::string& name) {
  auto* e = new CFloorEventLabel;
  e->label = name;
  return e;
}
CFloorEventBase* Jump(const std::string& target) {
  auto* e = new CFloorEventJump;
  e->target = target;
  return e;
}
CFloorEventBase* Choice(const std::string& question, std::vector<FloorSelectOption> options) {
  auto* e = new CFloorEventSelect;
  e->question = question;
  e->options = std::move(options);
  return e;
}

// Runs the runner until the stack is empty: the messages read, in order,
// with "?<question>" for each choice, answered from `answers` in turn.
std::vector<std::string> Play(Field& f, std::vector<int> answers = {}) {
  f.game.pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateEvent));
  std::vector<std::string> seen;
  for (int guard = 0; guard < 200 && f.top() != nullptr; ++guard) {
    f.frame();
    if (f.topMessage() != nullptr) {
      seen.push_back(f.readMessage());
    } else if (auto* select = dynamic_cast<CDungeonStateEventSelect*>(f.top())) {
      f.frames(30, 100);  // entered; the question types out; the menu opens
      seen.push_back("?" + ToMultiByte(select->question.text));
      if (answers.empty()) return seen;
      f.choose(answers.front());
      answers.erase(answers.begin());
    }
  }
  return seen;
}

using Seen = std::vector<std::string>;

TEST(EventRunner, LabelsJumpsAndChoicesSteerTheOrder) {
  struct Case {
    const char* name;
    std::function<std::vector<CFloorEventBase*>()> events;
    std::vector<int> answers;
    Seen seen;
  };
  const Case cases[] = {
      {"a jump skips to its label", [] { return std::vector<CFloorEventBase*>{Message("一"), Jump("先"), Message("二"), Label("先"), Message("三")}; },
       {}, {"一", "三"}},
      {"a jump to a missing label ends the runner", [] { return std::vector<CFloorEventBase*>{Message("一"), Jump("無"), Message("二")}; },
       {}, {"一"}},
      {"labels alone do nothing", [] { return std::vector<CFloorEventBase*>{Label("a"), Message("一"), Label("b"), Message("二")}; },
       {}, {"一", "二"}},
      {"a choice back to an earlier label runs the question again",
       [] {
         return std::vector<CFloorEventBase*>{Label("頭"), Message("前"),
                                              Choice("どうする？", {{"戻る", "頭"}, {"進む", "先"}}), Message("飛ばす"),
                                              Label("先"), Message("後")};
       },
       {0, 1}, {"前", "?どうする？", "前", "?どうする？", "後"}},
      {"a choice whose label is missing ends the runner",
       [] { return std::vector<CFloorEventBase*>{Choice("問", {{"はい", "無"}}), Message("後")}; }, {0}, {"?問"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunField([&](Field& f, CDungeonMain&) {
      f.floorWithEvents(c.events());
      EXPECT_EQ(Play(f, c.answers), c.seen);
      EXPECT_EQ(f.top(), nullptr);
    });
  }
}

TEST(EventRunner, TheFirstEventWaitsForTheViewFadeAndAnEmptyCellPopsAtOnce) {
  RunField([](Field& f, CDungeonMain&) {
    f.floorWithEvents({Message("一")});
    f.game.m_viewFadeCounter = 0;  // the step's fade still runs
    f.game.pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateEvent));
    f.frames(3);
    EXPECT_NE(dynamic_cast<CDungeonStateEvent*>(f.top()), nullptr);
    f.game.m_viewFadeCounter = -1;
    f.frames(2);
    EXPECT_EQ(f.topText(), "一");

    // A cell without an event number, or a barrier cell: the runner goes.
    for (int number : {0, 255}) {
      f.game.clearStates();
      f.game.m_map.setCell(1, 1, static_cast<uint32_t>(number) << 16);
      f.game.pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateEvent));
      f.frames(2);
      EXPECT_EQ(f.top(), nullptr) << number;
    }
  });
}

TEST(FlushAndSE, AddsTheRisingAndFallingColourWithSaturationThenEnds) {
  struct Case {
    int sound, red, green, blue;
  };
  for (const Case& c : {Case{3, 255, 255, 255}, Case{-1, 255, 0, 0}, Case{2, 0, 128, 255}}) {
    RunField([&](Field& f, CDungeonMain&) {
      // A known picture: one colour over the whole plane.
      constexpr int kR = 40, kG = 150, kB = 220;
      f.background = ColourOf(kR, kG, kB);
      auto* flash = new CDungeonStateFlushAndSE(500);
      flash->soundEffect = c.sound;
      flash->red = c.red;
      flash->green = c.green;
      flash->blue = c.blue;
      f.game.pushState(Count_Ptr<CDungeonStateBase>(flash));
      f.devices.takeEffects();
      // Frames of 125 ms: levels 128, 255 (half time), 127, then the end.
      for (int level : {128, 255, 127}) {
        f.frame(125);
        const auto sat = [&](int base, int strength) { return std::min(255, base + level * strength / 255); };
        EXPECT_EQ(f.game.getBackPlane()->GetPixel(17, 203), ColourOf(sat(kR, c.red), sat(kG, c.green), sat(kB, c.blue)))
            << level;
        EXPECT_EQ(f.game.getBackPlane()->GetPixel(319, 0), f.game.getBackPlane()->GetPixel(0, 239));
      }
      f.frame(125);
      EXPECT_EQ(f.game.getBackPlane()->GetPixel(17, 203), ColourOf(kR, kG, kB));
      f.frame(0);
      EXPECT_EQ(f.top(), nullptr);
      EXPECT_EQ(f.devices.takeEffects(), c.sound < 0 ? std::vector<int>{} : std::vector<int>{c.sound});
    });
  }
}

// The text of the report as the SDK font draws it at (8, 193).
std::vector<COLORREF> ReportPicture(const std::string& text) {
  CFastPlane picture;
  picture.CreateSurface(320, 240, false);
  picture.SetFillColor(0);
  picture.Clear();
  CExtendedFont font;
  SetMessageFont(font);
  font.SetText(text);
  CFastPlane plane;
  font.DrawToPlane(&plane, 0, 175);
  plane.SetColorKeyRGB(0, 0, 0);
  picture.CopyKeyed(&plane, 8, 193);
  return tove_field_test::Pixels(picture, 0, 0, 320, 240);
}

TEST(MessageForDamage, EachLineStaysItsTimeAndTheOldestGivesWayWhenTheWindowIsFull) {
  RunField([](Field& f, CDungeonMain&) {
    auto* report = new CDungeonStateMessageForDamage;
    report->addLine("見出し", CDungeonStateMessageForDamage::kHeader);
    report->addLine("一行目", 500);
    report->addLine("二行目", 500);
    report->addLine("三行目", 500);
    report->addLine("消える", CDungeonStateMessageForDamage::kClear);
    report->addLine("四行目", 300);
    f.game.pushState(Count_Ptr<CDungeonStateBase>(report));
    f.frame(0);  // the first entry at once
    EXPECT_EQ(report->shownLines, (std::vector<std::string>{"一行目"}));
    f.frame(499);
    EXPECT_EQ(tove_field_test::Pixels(*f.game.getBackPlane(), 0, 0, 320, 240), ReportPicture("見出し\n一行目"));
    f.frame(1);  // 500 ms: the second line
    EXPECT_EQ(report->shownLines, (std::vector<std::string>{"一行目", "二行目"}));
    f.frame(500);  // the header and three lines do not fit in 42 pixels
    EXPECT_EQ(report->shownLines, (std::vector<std::string>{"二行目", "三行目"}));
    f.frame(0);
    EXPECT_EQ(tove_field_test::Pixels(*f.game.getBackPlane(), 0, 0, 320, 240), ReportPicture("見出し\n二行目\n三行目"));
    f.frame(500);  // cleared, then the fourth line alone
    EXPECT_EQ(report->shownLines, (std::vector<std::string>{"四行目"}));
    f.frame(299);
    EXPECT_EQ(f.top(), report);
    f.frame(1);
    f.frame(0);
    EXPECT_EQ(f.top(), nullptr);
  });
}

}  // namespace
