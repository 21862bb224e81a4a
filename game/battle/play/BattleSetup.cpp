// The main object as the battles' host, and the battles the game runs.
#include "game/battle/DungeonBattle.h"
#include "game/battle/play/BattleCommandWindow.h"
#include "game/battle/screen/BattleScreen.h"
#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/rules/Saturate.h"

std::vector<CDungeonCharacter*> CDungeonMain::partyCharacters() {
  std::vector<CDungeonCharacter*> party;
  for (int index : m_party)
    if (index >= 0 && index < static_cast<int>(m_characters.size()) && m_characters[index].get() != nullptr)
      party.push_back(m_characters[index].get());
  return party;
}

// Money is held at the int range: amounts come from definition files.
void CDungeonMain::addRia(int n) { m_ria = Saturate(static_cast<int64_t>(m_ria) + n); }

bool CDungeonMain::isButtonPushed(int button) {
  return m_input.get() != nullptr && m_input->getKey()->isPushed(button);
}

void CDungeonMain::setMouseCursor(int n) {
  if (m_input.get() != nullptr) m_input->setCursor(n);
}

namespace {

// The screen and the command window of a game battle. A base of the battle
// built before it, because the battle's constructor already asks the
// screen for the enemy picture's size; gone after it, so the screen puts
// the view back once the battle has ended.
struct PlayBattleParts {
  PlayBattleParts(const BattleScreenSetup& setup, const std::string& enemyImage, IDungeonHost* host)
      : screen(setup, enemyImage), window(host) {}
  CBattleScreen screen;
  CBattleCommandWindow window;
};

class CPlayBattle : private PlayBattleParts, public CDungeonBattle {
 public:
  CPlayBattle(const Count_Ptr<CDungeonEnemy>& enemyTemplate, CDungeonMain* main, const BattleScreenSetup& setup)
      : PlayBattleParts(setup, enemyTemplate.isNull() ? std::string() : enemyTemplate->getImage(0), main),
        CDungeonBattle(enemyTemplate, main, &window, &screen) {
    screen.attach(this);
  }
};

}  // namespace

Count_Ptr<CDungeonBattle> CDungeonMain::createBattle(const Count_Ptr<CDungeonEnemy>& enemyTemplate) {
  BattleScreenSetup setup;
  setup.back = getBackPlane();
  setup.draw = &m_draw;
  setup.host = this;
  if (m_playScreen.get() != nullptr) setup.viewPicture = &m_playScreen->viewPicture;
  if (!m_slashes.isNull()) {
    setup.slashes[0] = &m_slashes[0];
    setup.slashes[1] = &m_slashes[1];
  }
  setup.impact = m_impact.get();
  return Count_Ptr<CDungeonBattle>(new CPlayBattle(enemyTemplate, this, setup));
}
