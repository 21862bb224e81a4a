// The network town: host or join, register characters into the shared
// party, chat, and start a quest together. The menu runs its sub-screens
// one step a frame, as the town menu does; a quest runs the dungeon loop
// with the network party as the game's characters.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/MusicService.h"
#include "net/play/DungeonNetwork.h"
#include "net/play/NetworkDialogs.h"
#include "toveSDK/draw/ExtendedFont.h"

namespace {

const char* const kNetworkHelp[12] = {
    "データを読込みます。",
    "ステータスを表示します。",
    "サーバに接続します。",
    "クライアントを待ち受けます。",
    "サーバに登録する\n名前を入力します。",
    "サーバにキャラを\n登録します",
    "登録されたキャラのステータスを表示します。",
    "登録されたキャラを\n外します。",
    "クエストに出かけます。",
    "タイトルへ戻ります。",
    "ロードできません。",
    "ロードしました。",
};

constexpr int kMenuX = 248, kMenuY = 5;
constexpr int kLogBottom = 193;    // the help line starts below
constexpr int kLogWidth = 240;     // three quarters of the 320-pixel screen
constexpr int kChatButton = 10;    // Tab
constexpr int kScreenStatus = 3, kScreenPartyStatus = 8, kScreenLoad = 9, kScreenExit = 99, kScreenRegister = 100;
constexpr int kUnset = -1;

// The message log kept as a file as well, when $TOVE_NET_LOG names one:
// every line the log shows is appended to it as it appears (Shift-JIS, LF),
// so that a session's chat and system lines can be read afterwards.
void KeepLogLine(const std::string& text) {
  const char* path = std::getenv("TOVE_NET_LOG");
  if (path == nullptr || *path == '\0') return;
  if (FILE* f = std::fopen(path, "ab")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

// A connection attempt as the player lives it. The network object waits
// for the host (at most its 5 s, the name's look-up included) and asks
// keepWaiting every 20 ms: there the window's messages are dispatched, so
// the close box works and the window never hangs, and the input is read, so
// that Esc, the cancel key or (in mouse mode) the cancel button gives the
// attempt up. The screen keeps the last frame shown.
class ConnectWait {
 public:
  explicit ConnectWait(CDungeonMain& game) : m_game(game) {}

  bool keepWaiting() {
    CAppBase* app = m_game.getApp();
    if (app != nullptr && !app->PumpMessages()) {
      m_closing = true;
      return false;
    }
    CDungeonInput* input = m_game.getInput();
    if (input == nullptr) return true;
    input->poll();
    if (input->getKey()->isPushed(kKeyEsc) || input->isButtonPushed(false)) m_cancelled = true;
    return !m_cancelled;
  }
  // The window is being closed: the game ends as closing always does.
  bool closing() const { return m_closing; }
  // The player gave up (the attempt may still have been made just then).
  bool cancelled() const { return m_cancelled; }

 private:
  CDungeonMain& m_game;
  bool m_closing = false;
  bool m_cancelled = false;
};

}  // namespace

void CDungeonMain::fillNetworkMenu(CDungeonSelect* menu) {
  const int mode = m_network->mode();
  const bool haveCharacters = !m_characters.empty();
  const bool haveSlots = !m_network->partySlots.empty();
  const bool enabled[10] = {
      true,
      haveCharacters,
      mode == 0 || mode == 1,
      mode == 0 || mode == 2,
      true,
      (mode == 1 || mode == 2) && haveCharacters && m_network->pendingCharacter < 0,
      mode == 1 && haveSlots,
      mode == 1 && haveSlots,
      mode == 1 && haveSlots,
      true,
  };
  static const char* const labels[10] = {"データロード", "ステータス",   "接続する",       "待ち受ける", "ネットネーム",
                                         "キャラ登録",   "登録キャラ\nステータス", "パーティ解散", "クエスト", "Ｅｘｉｔ"};
  static const int values[10] = {9, 3, 1, 2, 4, 5, 8, 6, 7, 99};
  menu->clear();
  for (int i = 0; i < 10; ++i) menu->addItem(0, labels[i], kNetworkHelp[i], values[i], enabled[i]);
  menu->open(kMenuX, kMenuY, false, -1);
  menu->layout();
}

int CDungeonMain::runNetworkMenu() {
  m_helpLine.setDungeonLayout(true);
  CFastPlane background;
  background.Load("data/etc/network.bmp", false);
  CExtendedFont font;
  font.SetColor(RGB(255, 255, 255));
  font.SetSize(12);
  font.SetFace(1);
  clearStates();
  clearMenus();
  auto newMenu = [this]() {
    clearMenus();
    CDungeonSelect* menu = new CDungeonSelect(3, this);
    pushMenu(menu);
    fillNetworkMenu(menu);
  };
  newMenu();
  m_frameTimer.Reset();

  std::vector<CFastPlane*> log;
  int logBottom = 3;
  int screen = 0;
  int help = kUnset;
  int lastCursor = -2;
  std::size_t lastSlots = m_network->partySlots.size();
  int result = 0;
  CFastPlane* back = getBackPlane();
  auto say = [this](const std::string& text) { m_network->messages.push_back(text); };

  while (m_app == nullptr || m_app->PumpMessages()) {
    const bool esc = beginFrame();
    if (esc) {
      m_network->reset();
      handOnHeldEsc();
      result = 0;
      break;
    }
    back->Copy(&background, 0, 0);
    int y = 3;
    for (CFastPlane* line : log) {
      back->CopyKeyed(line, 3, y);
      int w = 0, h = 0;
      line->GetSize(&w, &h);
      y += h;
    }
    std::string text;
    if (m_network->popMessage(text)) {
      while (!text.empty() && static_cast<unsigned char>(text.back()) <= 31) text.pop_back();
      KeepLogLine(text);
      CFastPlane* line = new CFastPlane;
      font.SetText(text);
      font.DrawToPlane(line, 0, kLogWidth);
      line->SetColorKeyRGB(0, 0, 0);
      log.push_back(line);
      int w = 0, h = 0;
      line->GetSize(&w, &h);
      logBottom += h;
    }
    // The oldest line goes while the log reaches past the help line, one a
    // frame.
    if (logBottom > kLogBottom && !log.empty()) {
      int w = 0, h = 0;
      log.front()->GetSize(&w, &h);
      logBottom -= h;
      delete log.front();
      log.erase(log.begin());
    }
    if (!m_network->questMapName.empty() && m_network->mode() == CDungeonNetwork::Client) {
      m_mapName = m_network->questMapName;
      m_network->questMapName.clear();
      result = 2;
      break;
    }

    int command = 0;
    CDungeonSelect* menu = topMenu();
    if (screen == 0) {
      if (m_network->mode() == CDungeonNetwork::Client && m_network->isDisconnected()) {
        m_network->m_mode = 0;
        say("サーバから切断されました。");
        m_network->closeConnection();
        if (menu != nullptr) fillNetworkMenu(menu);
      }
      if (m_network->mode() != 0 && m_input->getKey()->isPushed(kChatButton)) {
        std::string typed;
        if (inputText("送信メッセージ入力", typed, "")) m_network->sendChat(m_network->getNetName() + "：" + typed, true);
      }
      if (m_network->partySlots.size() != lastSlots) {
        lastSlots = m_network->partySlots.size();
        if (menu != nullptr) fillNetworkMenu(menu);
      }
      if (menu != nullptr) {
        if (menu->cursor != lastCursor) {
          lastCursor = menu->cursor;
          if (menu->cursor >= 0) help = menu->cursor;
        }
        if (menu->isFinished()) command = menu->result;
      }
    }
    if (help >= 0 && help < 12) setHelpLine(kNetworkHelp[help]);
    if (screen != 0 && command == 0) command = screen;

    switch (command) {
      case 7:
        m_network->sendChat("サーバがクエストを選択しています。", false);
        result = 1;
        break;
      case kScreenExit:
        help = kUnset;
        if (screen != kScreenExit) {
          clearMenus();
          CDungeonSelect* confirm = new CDungeonSelect(3, this);
          confirm->addItem(0, "はい", "タイトルへ戻りますか？", 0, true);
          confirm->addItem(0, "いいえ", "タイトルへ戻りますか？", -1, true);
          confirm->open(256, 19, true, -1);
          pushMenu(confirm);
          screen = kScreenExit;
        } else if (menu != nullptr && menu->isFinished()) {
          if (menu->result == 0) {
            result = 0;
            command = -1;  // leave
          } else {
            fillNetworkMenu(menu);
            screen = 0;
          }
        }
        break;
      case 1:
      case 2: {
        m_network->reset();
        const bool listen = command == 2;
        if (RunNetworkDialog(this, listen)) {
          ConnectWait wait(*this);
          bool made = false;
          if (listen) {
            made = m_network->startServer();
          } else {
            m_network->setConnectCancel([&wait] { return wait.keepWaiting(); });
            made = m_network->connect();
            m_network->setConnectCancel(nullptr);
          }
          // A cancel wins over a connection made in the same moment.
          if (made && (wait.closing() || wait.cancelled())) {
            m_network->reset();
            made = false;
          }
          if (wait.closing()) {
            // Nothing more is said or drawn: the window is going away.
            result = 0;
            command = -1;  // leave
            break;
          }
          if (made) {
            say(listen ? "待ち受け開始。" : "サーバに接続しました。");
          } else if (wait.cancelled()) {
            say("接続を中止しました。");
            // The Esc that gave the attempt up must not also leave the
            // town: it counts again once it has been let go.
            m_escHeldOver = true;
          } else {
            say(listen ? "待ち受けに失敗しました。" : "接続に失敗しました。");
          }
        }
        newMenu();
        break;
      }
      case kScreenStatus:
      case kScreenPartyStatus: {
        const int r = command == kScreenStatus ? runStatusMenu(&screen) : runPartyStatusMenu(&screen);
        // -1 (the screen's windows or the sheet speak for themselves)
        // unsets the help index like any other non-zero result sets it:
        // the menu's help would otherwise be drawn over the sheet.
        if (r == 16) {
          help = 1;
        } else if (r != 0) {
          help = r;
        }
        if (screen == 0) newMenu();
        break;
      }
      case kScreenLoad: {
        const int r = runLoadMenu(&screen);
        if (topMenu() == nullptr) {
          screen = 0;
          newMenu();
        }
        if (r == 2) help = 10;
        if (r == 1) help = 11;
        if (r == 7) help = 0;
        break;
      }
      case 4: {
        std::string typed;
        if (inputText("ネットネームを入力してください。", typed, m_network->getNetName())) m_network->serverLink.name = typed;
        newMenu();
        break;
      }
      case 5: {
        CDungeonSelect* list = new CDungeonSelect(3, this);
        int count = 0;
        for (std::size_t i = 0; i < m_characters.size() && count < 70; ++i) {
          if (m_network->isInParty(m_characters[i].Get())) continue;
          list->addItem(count / 7, m_characters[i]->getName(), "登録するキャラを\n選択してください。", static_cast<int>(i), true);
          ++count;
        }
        if (count == 0) list->addItem(0, "登録可能なキャラがいません。", "登録するキャラを\n選択してください。", -1, true);
        list->open(kMenuX, kMenuY, true, -1);
        pushMenu(list);
        screen = kScreenRegister;
        break;
      }
      case kScreenRegister:
        if (menu != nullptr && menu->isFinished()) {
          const int index = menu->result;
          if (index >= 0 && static_cast<std::size_t>(index) < m_characters.size()) {
            const std::string name = m_characters[index]->getCharaName();
            const bool ok = m_network->registerCharacter(index);
            if (m_network->mode() == CDungeonNetwork::Host) {
              if (ok) {
                m_network->sendChat(name + "が登録されました。", true);
              } else {
                say(name + "の登録に失敗しました。");
              }
            } else {
              say("サーバにキャラを登録中…。");
            }
          }
          screen = 0;
          newMenu();
        }
        break;
      case 6:
        m_network->disbandParty();
        say("全ての登録キャラを解除しました。");
        newMenu();
        break;
      default:
        break;
    }
    if (result == 1 || command == -1) break;

    updateStates();
    drawHelpLine();
    CDungeonSelect::updateAll(this);
    endFrame();
  }

  for (CFastPlane* line : log) delete line;
  clearMenus();
  clearStates();
  return result;
}

void CDungeonMain::runNetworkTown() {
  m_network->reset();
  requestBgm(500, "", "", false);
  for (;;) {
    m_network->inQuest = false;
    m_mapName.clear();
    const int r = runNetworkMenu();
    if (r == 0) return;
    if (r == 1) m_mapName = selectQuest(true);
    if (m_mapName.empty()) {
      m_network->sendChat("クエスト選択がキャンセルされました。", false);
      continue;
    }
    m_network->inQuest = true;
    const bool host = m_network->mode() == CDungeonNetwork::Host;
    if (host) {
      m_network->sendChat("サーバからキャラデータを受信中…。", false);
      m_network->sendPartyToAll();
      m_network->broadcast("o1:" + m_mapName);
    }
    // The party slots become the game's characters, shared. A slot whose
    // character never arrived stays out of the party, so no empty holder
    // reaches the dungeon; the network object keeps which slot each
    // member plays for the battles.
    m_characters = m_network->formQuestParty();
    m_party.clear();
    for (std::size_t i = 0; i < m_characters.size(); ++i) m_party.push_back(static_cast<int>(i));
    // A network quest's "map" is the list of enemies the party fights in
    // turn: it is no floor file, and the dungeon loop reads it as the list.
    if (!m_party.empty()) runDungeon();
    m_network->inQuest = false;
    m_network->endQuestParty();
    m_characters.clear();
    m_party.clear();
    if (host) {
      m_network->broadcast("o0:");
      m_network->broadcast("ch:5");
    }
  }
}
