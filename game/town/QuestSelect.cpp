// The quest selection: the quests of the list beside the map of the marsh,
// three type tabs (normal, hard, mirage), the chosen quest's name and
// difficulty badge; a decided quest fades out to its scenario page, which
// fades in and waits for a key. Returns the map of the quest in the type.
#include <algorithm>
#include <string>
#include <vector>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/MusicService.h"
#include "game/rules/QuestDefinition.h"
#include "game/town/Town.h"
#include "toveSDK/draw/AntialiasedFont.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/frame/LoadCache.h"

namespace {

// The pictures, every one loaded on first use and released with the
// screen (so the scenario page is read afresh on every visit).
const SLOAD_CACHE kQuestPictures[] = {
    {"data/mainmenu/quest.bmp", 1},     {"data/mainmenu/quest1a.bmp", 1}, {"data/mainmenu/quest1b.bmp", 1},
    {"data/mainmenu/quest1c.bmp", 1},   {"data/mainmenu/quest2a.bmp", 1}, {"data/mainmenu/quest2b.bmp", 1},
    {"data/mainmenu/quest2c.bmp", 1},   {"data/mainmenu/quest2d.bmp", 1}, {"data/mainmenu/quest2e.bmp", 1},
    {"data/mainmenu/quest2f.bmp", 1},   {"data/mainmenu/quest2g.bmp", 1}, {"data/mainmenu/quest2h.bmp", 1},
    {"data/mainmenu/quest2i.bmp", 1},   {"data/mainmenu/quest2j.bmp", 1}, {"data/mainmenu/quest2k.bmp", 1},
    {"data/mainmenu/quest2l.bmp", 1},   {"data/mainmenu/quest2m.bmp", 1}, {"data/mainmenu/quest2n.bmp", 1},
    {"data/mainmenu/quest2x.bmp", 1},   {"data/mainmenu/scenario.bmp", 1}, {nullptr, 0},
};
// Indices into kQuestPictures, so they must follow its order: 0 is the background, 1 to 3 the
// tabs, 4 to 17 the fourteen graded badges, 18 the badge above those and 19 the scenario page.
constexpr int kBackground = 0, kFirstTab = 1, kFirstBadge = 4, kBadgeAbove = 18, kScenario = 19;

constexpr int kListX = 193, kListY = 16, kListRow = 12, kListShown = 13;
constexpr int kNameX = 8, kNameY = 167;
constexpr int kFadeMs = 500;

struct Tab {
  int left, top, width, height;
};
constexpr Tab kTabs[3] = {{13, 149, 38, 15}, {51, 149, 33, 15}, {84, 149, 45, 15}};

// The result refers into the quest and may be empty, which means the quest has no map of that
// type.
const std::string& MapOfType(const QuestDefinition& quest, int type) {
  return type == 2 ? quest.mirage : type == 1 ? quest.hard : quest.normal;
}

// Picture index of the difficulty badge for the quest in the type.
int BadgeIndex(const QuestDefinition& quest, int type) {
  // Each type shifts the level by three. Level 4 gives 4 in normal (picture 7) and 7 in hard
  // (picture 10); level 9 in mirage gives 15 and takes the badge above. Values below 1 use the
  // first badge.
  const int v = type * 3 + quest.level;
  if (v > 14) return kBadgeAbove;
  return kFirstBadge + std::max(v, 1) - 1;
}

void FadeToBlack(CFastPlane* back, int level) {
  level = std::clamp(level, 0, 255);
  if (level > 0) back->SubColor(RGB(level, level, level));
}

// One frame of a fade to black over kFadeMs: true once it is over, the
// back plane then cleared.
bool FadeOutStep(CFastPlane* back, int* clock, int frameMs) {
  *clock += frameMs;
  // At 250 ms the level is 250 * 255 / 500 = 127. The caller must zero the clock before a fade
  // starts.
  if (*clock <= kFadeMs) {
    FadeToBlack(back, *clock * 255 / kFadeMs);
    return false;
  }
  // The caller has just drawn the undimmed picture, so without this the last frame would flash it.
  back->Clear();
  return true;
}

}  // namespace

// The quest's name in the large italic font over the background's own
// pixels at its place, so the panel can be drawn opaque.
void RenderQuestName(CFastPlane* target, const QuestDefinition* quest, CAntialiasedFont* font, CFastPlane* background) {
  CFastPlane text;
  font->SetText(quest->name);
  font->Render(&text, false);
  int w = 0, h = 0;
  text.GetSize(&w, &h);
  // Released before the size check, so a name that renders to nothing leaves an empty panel
  // instead of the previous quest's name.
  target->Release();
  if (w <= 0 || h <= 0) return;
  target->CreateSurface(w, h, false);
  const RECT area{kNameX, kNameY, kNameX + w, kNameY + h};
  target->Copy(background, 0, 0, &area);
  target->CopyKeyed(&text, 0, 0);
}

// Runs its own frame loop until the screen ends; leaving before a quest is decided gives an empty
// string. The state goes from 0 (choosing) to 1 (fade out), 2 (compose the scenario page), 3 (fade
// in), 4 (wait for a button) and 5 (fade out). Without a scenario it ends after 1.
std::string CDungeonMain::selectQuest(bool network) {
  clearMenus();
  const std::vector<QuestDefinition>& quests = network ? NetQuestList : QuestList;
  if (quests.empty()) return std::string();
  const int count = static_cast<int>(quests.size());
  bool hardOpen = false, mirageOpen = false;
  QuestTypesOpen(count, m_questClearMasks, network, &hardOpen, &mirageOpen);

  CPlaneLoaderBase<CFastPlane> pictures;
  pictures.Set(kQuestPictures);
  // Both colours of each name are rendered once up front, so a frame only has to copy planes.
  std::vector<CFastPlane> white(quests.size()), grey(quests.size());
  const int group = m_input->newZoneGroup();
  int y = kListY;
  for (int i = 0; i < count; ++i) {
    CExtendedFont font;
    font.SetFace(1);
    font.SetSize(12);
    font.SetLineSpacing(0);
    font.SetText(quests[i].name);
    font.SetColor(RGB(255, 255, 255));
    font.DrawToPlane(&white[i]);
    font.SetColor(RGB(0x80, 0x80, 0x80));
    font.DrawToPlane(&grey[i]);
    white[i].SetColorKeyRGB(0, 0, 0);
    grey[i].SetColorKeyRGB(0, 0, 0);
    int w = 0, h = 0;
    white[i].GetSize(&w, &h);
    m_input->addZone(group, kListX, y, w, h, i, true, true, 0);
    y += h;
  }
  // Quest zones use their index as id, so the tabs take -2, -3 and -4, leaving -1 for no zone.
  for (int t = 0; t < 3; ++t) m_input->addZone(group, kTabs[t].left, kTabs[t].top, kTabs[t].width, kTabs[t].height, -2 - t, false, false, 0);

  CAntialiasedFont nameFont;
  nameFont.SetHeight(24);
  nameFont.SetColor(RGB(255, 255, 255));
  nameFont.SetFace(1);
  nameFont.SetItalic(true);
  nameFont.SetGradientColor(0);
  CFastPlane namePanel;
  // Remembers whose name the panel holds, so it is rendered again only when the cursor reaches
  // another quest. It starts at 0 to match the call below.
  int panelQuest = 0;
  RenderQuestName(&namePanel, &quests[0], &nameFont, pictures.GetPlane(kBackground));

  CFastPlane* back = getBackPlane();
  back->SetFillColor(0);
  m_frameTimer.Reset();

  int questType = 0, typeStep = 0, lastTab = -1;
  int lastValid = -1;
  int clock = 0, state = 0;
  std::string mapName, questName, scenario;

  for (;;) {
    const bool closed = m_app != nullptr && !m_app->PumpMessages();
    if (closed || beginFrame()) break;
    bool end = false;
    // The choosing screen is also redrawn during the first fade, which darkens the finished
    // picture. Input is read only in state 0, so a decision cannot be changed while fading.
    if (state <= 1) {
      int cursor = -1;
      if (state == 0) {
        m_input->updateZoneGroup(group);
        cursor = m_input->getZoneCurrent(group);
        if (cursor >= 0) {
          lastValid = cursor;
          if (cursor != panelQuest && cursor < count) {
            panelQuest = cursor;
            RenderQuestName(&namePanel, &quests[cursor], &nameFont, pictures.GetPlane(kBackground));
          }
        }
      }
      // The mouse has to leave the list to reach a tab, so in mouse mode, and during the fade, the
      // last quest pointed at stays selected.
      const int selected = state == 0 && !m_input->isMouseMode() ? cursor : lastValid;
      back->Copy(pictures.GetPlane(kBackground), 0, 0);
      for (int i = 0; i < std::min(kListShown, count); ++i) {
        back->CopyKeyed(i == selected ? &white[i] : &grey[i], kListX, kListY + kListRow * i);
      }
      back->Copy(pictures.GetPlane(kFirstTab + questType), 0, 140);
      if (selected >= 0 && selected < count) back->Copy(pictures.GetPlane(BadgeIndex(quests[selected], questType)), 0, 190);
      back->Copy(&namePanel, kNameX, kNameY);

      if (state == 0) {
        const bool onQuest = cursor >= 0 && cursor < count;
        // A type a quest has no map for cannot be played.
        if (onQuest && m_input->isButtonPushed(true) && !MapOfType(quests[cursor], questType).empty()) {
          const QuestDefinition& q = quests[cursor];
          questName = q.name;
          scenario = q.text;
          m_questNumber = cursor;
          m_questType = questType;
          mapName = MapOfType(q, questType);
          state = 1;
          clock = 0;
          playSoundEffect(kSoundDecide);
          // With a scenario this request waits until the page has faded in.
          if (scenario.empty()) requestBgm(500, "", "", false);
        }
        if (m_input->isButtonPushed(false)) {
          playSoundEffect(kSoundCancel);
          end = true;
        }
        int wanted = -1;
        if (!m_input->isMouseMode()) {
          CDungeonKey* key = m_input->getKey();
          if (key->isPushed(kKeyLeft)) wanted = QuestTypeKeyStep(questType, &typeStep, -1);
          if (key->isPushed(kKeyRight)) wanted = QuestTypeKeyStep(questType, &typeStep, +1);
        } else if (cursor <= -2 && cursor >= -4 && m_input->isButtonPushed(true)) {
          // Undoes the zone numbering: -4 becomes tab 2.
          const int tab = -2 - cursor;
          if (tab == questType) {
            typeStep = 0;
          } else {
            // A tab needs two clicks in a row: the first raises typeStep to 1, the second to 2,
            // which asks for the switch. Clicking a different tab starts the count again.
            if (tab != lastTab) typeStep = 0;
            ++typeStep;
            if (typeStep >= 2) wanted = tab;
          }
          lastTab = tab;
        }
        if (wanted != -1) {
          // Cleared even when the switch is then refused, so a closed type takes the full count
          // again.
          typeStep = 0;
          const bool open = wanted == 0 || (wanted == 1 && hardOpen) || (wanted == 2 && mirageOpen);
          // Besides being open, the type must differ from the current one, and a quest must be
          // selected.
          if (wanted >= 0 && wanted <= 2 && wanted != questType && selected >= 0 && open) {
            questType = wanted;
            playSoundEffect(kSoundCursor);
          }
        }
      } else if (FadeOutStep(back, &clock, m_frameMs)) {
        // Without a scenario the screen ends after this fade.
        if (scenario.empty()) {
          end = true;
        } else {
          state = 2;
        }
      }
    } else if (state == 2) {
      // This state lasts one frame, which stays black between the two fades.
      back->Clear();
      CFastPlane* page = pictures.GetPlane(kScenario);
      CExtendedFont font;
      font.SetFace(1);
      font.SetColor(RGB(255, 255, 255));
      CFastPlane text;
      font.SetSize(18);
      font.SetText(questName);
      font.DrawToPlane(&text);
      text.SetColorKeyRGB(0, 0, 0);
      // The text is drawn into the loaded picture itself, so the later states only copy one
      // finished page. Composing must therefore happen once per visit.
      page->CopyKeyed(&text, 17, 17);
      font.SetSize(12);
      font.SetText(scenario);
      font.DrawToPlane(&text);
      text.SetColorKeyRGB(0, 0, 0);
      page->CopyKeyed(&text, 45, 52);
      clock = 0;
      state = 3;
    } else {
      back->Copy(pictures.GetPlane(kScenario), 0, 0);
      if (state == 3) {
        clock += m_frameMs;
        if (clock <= kFadeMs) {
          // The fade in runs the subtraction backwards: at 100 ms it is 400 * 255 / 500 = 204, and
          // at 500 ms nothing is taken away.
          FadeToBlack(back, (kFadeMs - clock) * 255 / kFadeMs);
        } else {
          requestBgm(500, "", "", false);
          state = 4;
        }
      } else if (state == 4) {
        if (m_input->isButtonPushed(true) || m_input->isButtonPushed(false)) {
          clock = 0;
          state = 5;
        }
      } else if (FadeOutStep(back, &clock, m_frameMs)) {
        end = true;
      }
    }

    updateStates();
    CDungeonSelect::updateAll(this);
    endFrame();
    // Tested after endFrame, so the last frame, black after a fade, is still completed before the
    // screen is left.
    if (end) break;
  }

  // Closing the program also breaks out to here, so the zones are removed on that path too. The
  // early return for an empty quest list comes before the group is created.
  m_input->deleteZoneGroup(group);
  handOnHeldEsc();
  clearMenus();
  return mapName;
}
