// The main object as the battles' host, and the battles the game runs.
#include "game/battle/DungeonBattle.h"
#include "game/battle/HeadlessBattle.h"
#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"

std::vector<CDungeonCharacter*> CDungeonMain::partyCharacters() {
  std::vector<CDungeonCharacter*> party;
  for (int index : m_party)
    if (index >= 0 && index < static_cast<int>(m_characters.size()) && m_characters[index].get() != nullptr)
      party.push_back(m_characters[index].get());
  return party;
}

void CDungeonMain::addRia(int n) { m_ria += n; }

bool CDungeonMain::isButtonPushed(int button) {
  return m_input.get() != nullptr && m_input->getKey()->isPushed(button);
}

void CDungeonMain::setMouseCursor(int n) {
  if (m_input.get() != nullptr) m_input->setCursor(n);
}

Count_Ptr<CDungeonBattle> CDungeonMain::createBattle(const Count_Ptr<CDungeonEnemy>& enemyTemplate) {
  static CAutoCommandInput automatic;
  return Count_Ptr<CDungeonBattle>(new CDungeonBattle(enemyTemplate, this, &automatic, nullptr));
}
