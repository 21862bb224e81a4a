// Each event kind: made by its name, read from its lines, written back and
// cloned; the quirks of reading (trimming, the line that ends an event).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "game/dungeon/FloorEvent.h"

namespace {

// One row per kind: the lines a block gives after "Type=", the text the read
// event writes, and a description of the data read (checked through write).
struct KindCase {
  const char* kind;
  const char* input;    // lines after the Type= line, ending with the empty line
  const char* written;  // what write produces after reading input
};

const KindCase kKinds[] = {
    {"文章", "Message=  一行目  \nMessage=二行目\n\n", "Message=一行目\nMessage=二行目\n"},
    {"移動", "MapName=data/map/b1.map\nPos= 3, 4 ,-1\n\n", "MapName=data/map/b1.map\nPos=3,4,-1\n"},
    {"所持", "Item=銀の鍵\nGoTo=open\n\n", "Item=銀の鍵\nGoTo=open\n"},
    {"選択", "Message=どうする？\nSelect=進む ,go\nSelect=戻る\n\n", "Message=どうする？\nSelect=進む,go\nSelect=戻る,\n"},
    {"回復", "Cure=CP\n\n", "Cure=CP\n"},
    {"ラベル", "Label=end\n\n", "Label=end\n"},
    {"敵出現", "Enemy=ゴブリン@@2\n\n", "Enemy=ゴブリン@@2\n"},
    {"セーブポイント", "", ""},
    {"ジャンプ", "Jump=end\n\n", "Jump=end\n"},
    {"ダメージ", "Damage=12\n\n", "Damage=12\n"},
    {"クエストクリア", "", ""},
};

std::string Written(const CFloorEventBase& event) {
  std::ostringstream out;
  EXPECT_TRUE(event.write(out));
  return out.str();
}

TEST(FloorEventTest, EveryKindReadsWritesAndClones) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.kind);
    std::unique_ptr<CFloorEventBase> event(CreateFloorEvent(c.kind));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getKindName(), c.kind);

    // A line after the event is left for the map's reader.
    std::istringstream in(std::string(c.input) + "[after]\n");
    EXPECT_TRUE(event->read(in));
    std::string next;
    std::getline(in, next);
    EXPECT_EQ(next, "[after]");
    EXPECT_EQ(Written(*event), c.written);

    // What was written reads back to the same event.
    std::unique_ptr<CFloorEventBase> again(CreateFloorEvent(c.kind));
    std::istringstream back(Written(*event) + "\n");
    EXPECT_TRUE(again->read(back));
    EXPECT_EQ(Written(*again), c.written);

    std::unique_ptr<CFloorEventBase> copy(event->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), event.get());
    EXPECT_EQ(copy->getKindName(), c.kind);
    EXPECT_EQ(Written(*copy), c.written);
  }
}

// Blanks are trimmed byte by byte: a stray lead byte at the end of a text
// does not keep the blank after it.
TEST(FloorEventTest, ABlankAfterAStrayLeadByteIsTrimmed) {
  CFloorEventMessage message;
  std::istringstream in("Message=ab\x81 \nMessage= \x81\t\n\n");
  EXPECT_TRUE(message.read(in));
  ASSERT_EQ(message.lines.size(), 2u);
  EXPECT_EQ(message.lines[0], "ab\x81");
  EXPECT_EQ(message.lines[1], "\x81");
}

TEST(FloorEventTest, CreateComparesTheWholeNameExactly) {
  for (const char* name : {"文章\r", " 文章", "文", "", "Message"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CreateFloorEvent(name), nullptr);
  }
  EXPECT_EQ(CreateFloorEvent(nullptr), nullptr);
}

TEST(FloorEventTest, MadeValuesAndReadResets) {
  std::unique_ptr<CFloorEventCure> cure(dynamic_cast<CFloorEventCure*>(CreateFloorEvent("回復")));
  EXPECT_EQ(cure->cureKind, 2);
  std::istringstream noCure("\n");
  cure->read(noCure);
  EXPECT_EQ(cure->cureKind, 0);  // a block without "Cure" is HP

  std::unique_ptr<CFloorEventDamage> damage(dynamic_cast<CFloorEventDamage*>(CreateFloorEvent("ダメージ")));
  EXPECT_EQ(damage->getDamage(), 0);  // never read
  std::istringstream noDamage("\n");
  damage->read(noDamage);
  EXPECT_EQ(damage->getDamage(), 1);
  for (const char* value : {"0", "-5"}) {
    std::istringstream in(std::string("Damage=") + value + "\n\n");
    EXPECT_TRUE(damage->read(in));
    EXPECT_EQ(damage->getDamage(), 1) << value;
  }
  EXPECT_EQ(damage->setDamage(7), 7);
}

// Lines a kind cannot take: the event keeps what it could read and says so.
TEST(FloorEventTest, MalformedLinesAreReported) {
  struct Case {
    const char* kind;
    const char* input;
    const char* written;
  };
  const Case cases[] = {
      {"移動", "Pos=3,4\n\n", "MapName=\nPos=3,4,0\n"},
      {"移動", "Pos=\n\n", "MapName=\nPos=0,0,0\n"},
      {"回復", "Cure=MP\n\n", "Cure=HP\n"},
      {"ダメージ", "Damage=many\n\n", "Damage=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::unique_ptr<CFloorEventBase> event(CreateFloorEvent(c.kind));
    std::istringstream in(c.input);
    EXPECT_FALSE(event->read(in));
    EXPECT_EQ(Written(*event), c.written);
  }
}

TEST(FloorEventTest, AForeignKeyEndsTheEventAndIsUsedUp) {
  CFloorEventMessage message;
  std::istringstream in("Message=a\nType=ラベル\nLabel=x\n\n");
  EXPECT_TRUE(message.read(in));
  EXPECT_EQ(message.lines.size(), 1u);
  std::string next;
  std::getline(in, next);
  EXPECT_EQ(next, "Label=x");
}

TEST(FloorEventTest, ACloneOfAChoiceIsIndependent) {
  CFloorEventSelect select;
  std::istringstream in("Message=q\nSelect=a,1\nSelect=b,2\n\n");
  select.read(in);
  std::unique_ptr<CFloorEventSelect> copy(dynamic_cast<CFloorEventSelect*>(select.clone()));
  copy->options[0].label = "changed";
  copy->options.pop_back();
  ASSERT_EQ(select.options.size(), 2u);
  EXPECT_EQ(select.options[0].label, "1");
}

TEST(FloorEventTest, MoveInsideAndSceneWords) {
  CFloorEventMove move;
  move.set(9, 7, 0);
  EXPECT_TRUE(move.isInside(10, 8));
  EXPECT_FALSE(move.isInside(9, 8));
  move.set(-1, 0, 0);
  EXPECT_FALSE(move.isInside(10, 8));
  EXPECT_FALSE(move.isSceneWord());
  move.mapName = "街";
  EXPECT_TRUE(move.isSceneWord());
  move.mapName = "全滅";
  EXPECT_TRUE(move.isSceneWord());
}

// The list shares its events: a copy of it keeps them alive.
TEST(FloorEventTest, TheListSharesItsEvents) {
  std::unique_ptr<CFloorEventVector> list(new CFloorEventVector);
  list->addEvent(CreateFloorEvent("ラベル"));
  list->addEvent(CreateFloorEvent("ジャンプ"));
  Count_Ptr<CFloorEventBase> kept = (*list)[1];
  EXPECT_EQ(kept.GetRefCount(), 2);
  list->removeEvent((*list)[0].Get());
  EXPECT_EQ(list->size(), 1u);
  list.reset();
  EXPECT_EQ(kept.GetRefCount(), 1);
  EXPECT_EQ(kept->getKindName(), "ジャンプ");
}

TEST(FloorEventTest, NumbersAreReadAsTheFileWritesThem) {
  struct Case {
    const char* text;
    bool digits;
    int32_t value;
    std::size_t end;
  };
  const Case cases[] = {
      {"12", true, 12, 2},          {"  -7,3", true, -7, 4},   {"+5x", true, 5, 2}, {"", false, 99, 0},
      {"x1", false, 99, 0},         {"-", false, 99, 0},      {"99999999999", true, INT32_MAX, 11},
      {"-99999999999", true, INT32_MIN, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t value = 99;
    std::size_t pos = 0;
    EXPECT_EQ(ReadFloorNumber(c.text, pos, value), c.digits);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(pos, c.end);
  }
}

}  // namespace
