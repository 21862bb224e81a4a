// The main object's loading of the definition files at start-up.
#include <memory>

#include "game/flow/DungeonMain.h"
#include "game/rules/RuleDefinitions.h"
#include "platform/dialog/Form.h"
#include "platform/fs/Codepage.h"
#include "platform/fs/Path.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/File.h"

namespace {

// The data folder beside the program ("<game folder>\\data" in `folder`);
// false when it cannot be read or holds nothing. A game
// without it would play with every picture, sound and definition missing.
bool DataFolderReadable(std::string* folder) {
  *folder = CFile::GetCurrentFolder() + "\\data";
  std::vector<platform::fs::FolderEntry> entries;
  return platform::fs::ListFolder(*folder, entries) && !entries.empty();
}

}  // namespace

// Enemies, classes, the item files, quests and network quests, in that
// order, each read whole from its folder or the archive standing for it. A
// file that is nowhere leaves its registry empty and says nothing; one that
// is there but damaged or unreadable (a cut or overwritten archive, a pipe
// in its place) is logged and kept in m_dataFaults. Run once, before the
// opening; the registries are only read afterwards.
void CDungeonMain::loadDefinitions() {
  m_dataFaults.clear();
  m_dataMissing = false;
  std::string folder;
  if (!DataFolderReadable(&folder)) {
    m_dataMissing = true;
    // Named as the system names it ("/home/José/game/data").
    m_dataFaults.push_back(platform::fs::NativeToCp932(platform::fs::ToNativePath(folder)) + "が読めない");
    ReportRefusedFile("CDungeonMain::loadDefinitions", folder, "ゲームのデータのフォルダが読めない");
    return;
  }
  LoadRuleDefinitions(&m_dataFaults);
}

void CDungeonMain::reportDamagedData() {
  m_exitCode = 1;
  std::string text = m_dataMissing ? "ゲームのデータが見つからないため、始められません。\n"
                                   : "ゲームのデータが壊れているため、始められません。\n";
  for (const std::string& fault : m_dataFaults) text += "\n" + fault;
  text += "\n\nゲームを入れ直してください。";
  Err.OutString("CDungeonMain::runGame: ゲームのデータが壊れているため終了");
  // The box stands over the game window and carries its caption; without a
  // display for it the lines above on stderr are what is told.
  const std::string caption = m_app != nullptr ? m_app->GetMyWindow()->GetOption().caption : std::string();
  std::unique_ptr<IForm> form = CreateForm(320, 240);
  if (form) form->MessageBox(text, caption, MsgKind::Error, mbOK);
}
