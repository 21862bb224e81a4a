// The main object's status panel and text input, on the services of
// StatusPanel and TextInputDialog.
#include "game/flow/DungeonMain.h"
#include "game/flow/StatusPanel.h"
#include "game/flow/TextInputDialog.h"
#include "platform/core/Window.h"

void CDungeonMain::drawStatusPanel() {
  if (m_playScreen.get() == nullptr) return;
  std::vector<CDungeonCharacter*> party;
  for (int index : m_party) {
    if (index >= 0 && index < static_cast<int>(m_characters.size())) party.push_back(m_characters[index].get());
  }
  CStatusPanel(&m_playScreen->fontPicture).draw(getBackPlane(), m_playScreen->statusCards, party);
}

void CDungeonMain::renderStatusCard(CFastPlane* card, CDungeonCharacter* character) {
  if (m_playScreen.get() == nullptr) return;
  CStatusPanel(&m_playScreen->fontPicture).renderStatusCard(card, character);
}

void CDungeonMain::drawDigits(CFastPlane* target, int x, int y, const std::string& text) {
  if (m_playScreen.get() == nullptr) return;
  CStatusPanel(&m_playScreen->fontPicture).drawDigits(target, x, y, text);
}

bool CDungeonMain::inputText(const std::string& prompt, std::string& result, const std::string& initial) {
  const RECT window = GameWindowRect();
  // The dialog runs a loop of its own, where no frame publishes.
  publishSystemData();
  return InputText(prompt, result, initial, m_input.get(), window);
}
