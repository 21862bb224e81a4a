// The main object's loading of the definition files at start-up.
#include <memory>

#include "game/flow/DungeonMain.h"
#include "game/rules/RuleDefinitions.h"
#include "platform/dialog/Form.h"
#include "toveSDK/frame/ErrorLog.h"

// Enemies, classes, the item files, quests and network quests, in that
// order, each read whole from its folder or the archive standing for it. A
// file that is nowhere leaves its registry empty and says nothing; one that
// is there but damaged or unreadable (a cut or overwritten archive, a pipe
// in its place) is logged and kept in m_dataFaults. Run once, before the
// opening; the registries are only read afterwards.
void CDungeonMain::loadDefinitions() {
  m_dataFaults.clear();
  LoadRuleDefinitions(&m_dataFaults);
}

void CDungeonMain::reportDamagedData() {
  m_exitCode = 1;
  std::string text = "ゲームのデータが壊れているため、始められません。\n";
  for (const std::string& fault : m_dataFaults) text += "\n" + fault;
  text += "\n\nゲームを入れ直してください。";
  Err.OutString("CDungeonMain::runGame: ゲームのデータが壊れているため終了");
  // The box stands over the game window and carries its caption; without a
  // display for it the lines above on stderr are what is told.
  const std::string caption = m_app != nullptr ? m_app->GetMyWindow()->GetOption().caption : std::string();
  std::unique_ptr<IForm> form = CreateForm(320, 240);
  if (form) form->MessageBox(text, caption, MsgKind::Error, mbOK);
}
