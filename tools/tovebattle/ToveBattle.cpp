// tovebattle: runs one whole battle headless and prints what the battle
// window showed, with the battle time of each entry (kHelp below says how).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "game/battle/HeadlessBattle.h"
#include "game/rules/DungeonClass.h"
#include "game/rules/DungeonClassReader.h"
#include "game/rules/DungeonEnemyReader.h"
#include "game/rules/RuleDefinitions.h"
#include "game/rules/RulesRandom.h"
#include "platform/fs/Codepage.h"
#include "tools/ToolInfo.h"
#include "tools/tovebattle/BattleFrames.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/frame/Rand.h"

namespace {

using platform::fs::Cp932ToUtf8;
using platform::fs::Utf8ToCp932;

constexpr const char kHelp[] =
    "usage: tovebattle [--data DIR] [--enemies FILE] [--classes FILE] [--party FILE]\n"
    "                  [--enemy NAME] [--seed N] [--frame-ms N] [--bmp DIR [--bmp-every N]]\n"
    "       tovebattle --help | --version\n"
    "\n"
    "--data DIR     a game folder (one with data/): its definition files are\n"
    "               loaded as the game loads them\n"
    "--enemies, --classes FILE\n"
    "               definition files in the game's grammar, UTF-8 like the\n"
    "               sources under data/define; they replace those registries\n"
    "--party FILE   up to four character text blocks (UTF-8), each ended by an\n"
    "               empty line; without it four members are made from the first\n"
    "               classes, at level 10 with the commands learnt by then\n"
    "--enemy NAME   the enemy to fight; the first one of the registry without\n"
    "--seed N       seed of the game's generator (default 1)\n"
    "--frame-ms N   the fixed frame time (default 16); the same arguments print\n"
    "               the same log\n"
    "--bmp DIR      also draw the battle with the game's battle screen and write\n"
    "               every n-th frame (--bmp-every N, default 10) to\n"
    "               DIR/frame-NNNNN.bmp (320 x 240); the pictures are read from\n"
    "               the current folder (or the --data folder)\n"
    "\n"
    "The log goes to stdout, one line per message with its battle time, then the\n"
    "result and the party. Exit code 0 when the battle ended, 1 when it did not\n"
    "or a frame could not be written, 2 for a wrong command line or unusable input.\n";

// A wrong command line: the help on stderr, then what was wrong.
int Usage(const std::string& why) {
  const int code = tove_tools::WrongUsage(kHelp);
  std::fprintf(stderr, "tovebattle: %s\n", why.c_str());
  return code;
}

// Input the battle cannot use (a file, a folder, a name): the reason alone.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "tovebattle: %s\n", why.c_str());
  return 2;
}

// Reads the whole file as bytes and converts it from UTF-8 to code page 932, the encoding in which
// this program hands text to the game's readers. An empty file succeeds with an empty text; false
// means that it could not be opened.
bool ReadUtf8File(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text = Utf8ToCp932(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  return true;
}

// The whole text has to be one decimal number: "x7" fails because no digit is read, "7x" because
// something is left over, and an empty text fails like the first. `value` is written even then,
// and ranges are left to the caller.
bool ParseNumber(const char* text, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0';
}

// Four members made from the first classes of the registry.
std::vector<Count_Ptr<CDungeonCharacter>> DefaultParty() {
  std::vector<Count_Ptr<CDungeonCharacter>> party;
  int n = 0;
  // Fewer than four classes give a smaller party, and an empty registry gives an empty one, which
  // main refuses.
  for (const auto& entry : ClassRegistry) {
    if (n == 4) break;
    Count_Ptr<CDungeonCharacter> c(new CDungeonCharacter(false));
    c->setName(Utf8ToCp932("メンバー") + std::to_string(++n));
    c->setClass(entry.second);
    c->setLevel(10);
    c->setHpMaxBase(160);
    c->setCpMaxBase(60);
    const int stats[6] = {40, 25, 20, 30, 30, 10};
    for (int j = 0; j < 6; ++j) c->setStatus(j, stats[j]);
    int slot = 0;
    // Commands fill the slots without gaps, in the order of the class's table. With learn levels
    // 1, 12 and 5, the first and third commands land in slots 0 and 1. The eighth slot ends the
    // search.
    for (int i = 0; i < entry.second->getLearnCount() && slot < 8; ++i)
      if (entry.second->getLearnLevel(i) <= 10) c->setCommand(slot++, entry.second->getLearnCommand(i));
    // The maxima are asked for only now, after class, level, bases and stats are set, so that the
    // member starts with full HP and CP.
    c->setHp(c->getHpMax(true));
    c->setCp(c->getCpMax(true));
    party.push_back(c);
  }
  return party;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, enemiesFile, classesFile, partyFile, enemyName, bmpDir;
  long seed = 1, frameMs = 16, bmpEvery = 10;
  if (tove_tools::AnswerHelpOrVersion(argc, argv, "tovebattle", kHelp)) return 0;
  // Options come in pairs, so `i` moves twice in each turn. A last word standing alone is reported
  // as lacking a value before its name is looked at. A repeated option keeps its last value.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage("missing value after " + arg);
    const char* value = argv[++i];
    if (arg == "--data") {
      data = value;
    } else if (arg == "--enemies") {
      enemiesFile = value;
    } else if (arg == "--classes") {
      classesFile = value;
    } else if (arg == "--party") {
      partyFile = value;
    } else if (arg == "--enemy") {
      // The definition files are converted to code page 932 as well, so the name has to be in that
      // encoding to match.
      enemyName = Utf8ToCp932(value);
    } else if (arg == "--seed") {
      if (!ParseNumber(value, seed)) return Usage("the seed is not a number");
    } else if (arg == "--frame-ms") {
      if (!ParseNumber(value, frameMs) || frameMs < 1 || frameMs > 1000)
        return Usage("the frame time must be 1 to 1000 ms");
    } else if (arg == "--bmp") {
      bmpDir = value;
    } else if (arg == "--bmp-every") {
      // CBattleFrames::run() takes the frame number modulo this value, so 0 must not get through.
      if (!ParseNumber(value, bmpEvery) || bmpEvery < 1 || bmpEvery > 100000)
        return Usage("--bmp-every must be 1 to 100000");
    } else {
      return Usage("unknown option " + arg);
    }
  }

  // The folder is entered before the other files are opened. Relative paths given to --classes,
  // --enemies, --party and --bmp therefore count from the data folder, wherever they stand on the
  // command line.
  if (!data.empty()) {
    std::error_code ec;
    std::filesystem::current_path(data, ec);
    if (ec) return Refuse("cannot enter " + data);
    CFile::RefreshCurrentFolder();
    // Each damaged file is on stderr already, with the reason.
    if (!LoadRuleDefinitions()) return Refuse("damaged definitions in " + data);
  }
  std::string text;
  // Files named one by one are loaded after the data folder, so that they have the last word, and
  // before the party, because the default party is built from the class registry.
  if (!classesFile.empty()) {
    if (!ReadUtf8File(classesFile, text)) return Refuse("cannot read " + classesFile);
    std::istringstream in(text);
    CDungeonClassReader().load(in);
  }
  if (!enemiesFile.empty()) {
    if (!ReadUtf8File(enemiesFile, text)) return Refuse("cannot read " + enemiesFile);
    std::istringstream in(text);
    CDungeonEnemyReader().load(in);
  }

  std::vector<Count_Ptr<CDungeonCharacter>> party;
  if (!partyFile.empty()) {
    if (!ReadUtf8File(partyFile, text)) return Refuse("cannot read " + partyFile);
    std::istringstream in(text);
    // peek() notices the end of the text before another block is begun. A block that yields no
    // name is dropped and does not count towards the four.
    while (party.size() < 4 && in.peek() != EOF) {
      Count_Ptr<CDungeonCharacter> c(new CDungeonCharacter(false));
      c->read(in);
      if (!c->getName().empty()) party.push_back(c);
    }
  } else {
    party = DefaultParty();
  }
  if (party.empty()) return Refuse("no party: give --party, or --data or --classes for the default one");

  // An empty registry gives a null handle here, so that this case and an unknown name meet the
  // same test below.
  Count_Ptr<CDungeonEnemy> enemy =
      enemyName.empty() ? (EnemyRegistry.empty() ? Count_Ptr<CDungeonEnemy>() : EnemyRegistry.begin()->second)
                        : FindEnemy(enemyName);
  if (enemy.isNull()) return Refuse("no such enemy (give --data or --enemies, and --enemy)");

  // The game's generator: every draw is its next output modulo n.
  CRand generator(static_cast<DWORD>(seed));
  // The function refers to the local generator, which has to outlive every draw of the battle. n
  // must not be 0.
  SetRulesRandom([&generator](unsigned n) { return static_cast<unsigned>(generator.Get() % n); });

  CHeadlessBattleHost host;
  host.frameMs = static_cast<int>(frameMs);
  // The host gets plain pointers; `party` keeps the characters alive until their final state has
  // been printed.
  for (auto& c : party) host.party.push_back(c.get());
  CAutoCommandInput input;
  CBattleLogScreen log;
  int result = 0;
  // Both branches fill the same log: here the battle writes to it directly, below the recording
  // screen passes each entry on to it. The printing afterwards need not know which one ran.
  if (bmpDir.empty()) {
    CDungeonBattle battle(enemy, &host, &input, &log);
    result = RunBattle(battle, host, &log);
  } else {
    std::error_code ec;
    std::filesystem::create_directories(bmpDir, ec);
    if (ec) return Refuse("cannot make " + bmpDir);
    CBattleFrames frames;
    const std::string failure = frames.open();
    if (!failure.empty()) return Refuse(failure);
    CBattleScreen* screen = frames.makeScreen(&host, enemy->getImage(0), log);
    // The battle is declared after `frames`, so it is destroyed first, while the screen it points
    // to still exists.
    CDungeonBattle battle(enemy, &host, &input, screen);
    // The battle needs the screen when it is built, so the link back can only be made afterwards;
    // it has to be there before the first frame is drawn.
    screen->attach(&battle);
    int files = 0;
    std::string error;
    result = frames.run(battle, host, log, bmpDir, static_cast<int>(bmpEvery), files, error);
    // A failed picture stops the run with whatever result that frame had, so the error decides
    // before the result is used.
    if (!error.empty()) {
      std::fprintf(stderr, "tovebattle: cannot write %s\n", error.c_str());
      return 1;
    }
    // This count goes to stderr, which leaves stdout to the log, the result and the party.
    std::fprintf(stderr, "%d frames written to %s\n", files, bmpDir.c_str());
  }
  for (const CBattleLogScreen::Line& line : log.lines) {
    const std::string shown = Cp932ToUtf8(line.text, platform::fs::BadInput::kReplace);
    std::printf("%7d ms  %s%s%s\n", line.timeMs, line.mode == 1 ? "<< " : "", shown.c_str(),
                line.mode == 1 ? " >>" : "");
  }
  static const char* const kResults[] = {"unfinished", "victory", "wiped out", "escaped", "ended"};
  // A number outside 0 to 4 would index past the table, so it borrows the first word; the number
  // itself is printed as it came.
  std::printf("result: %d (%s)\n", result, kResults[result >= 0 && result <= 4 ? result : 0]);
  for (const auto& c : party)
    std::printf("%s  Lv %d  HP %d/%d  CP %d/%d  EXP %d\n",
                Cp932ToUtf8(c->getName(), platform::fs::BadInput::kReplace).c_str(), c->getLevel(), c->getHp(),
                c->getHpMax(true), c->getCp(), c->getCpMax(true), c->getExp());
  std::printf("Ria +%d\n", host.ria);
  // The generator ends with main, so the rules have to let go of the function that refers to it.
  SetRulesRandom(nullptr);
  // Defeat and escape are ended battles too and exit with 0; a result of 0 alone gives 1.
  return result == 0 ? 1 : 0;
}
