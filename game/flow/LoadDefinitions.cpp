// The main object's loading of the definition files at start-up.
#include <algorithm>
#include <cerrno>
#include <memory>

#include "game/flow/DungeonMain.h"
#include "game/flow/TextInputDialog.h"
#include "game/rules/DataFileList.h"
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

// A file of the game folder as the system names it
// ("/home/José/game/data/etc/cursor.bmp").
std::string SystemName(const std::string& path) {
  return platform::fs::NativeToCp932(platform::fs::ToNativePath(path));
}

// The first file of the data folder that is not there or cannot be read,
// the list of its files (kDataFileList) first, then each file it names in
// its order: false with that file as the system names it in `file` and
// what is wrong with it in `fault` ("がない", "が読めない (...)"). Each
// file is opened and a byte of it read, so that one the player may not
// read, or a folder in its place, counts as lost as well. An empty list
// would let any folder pass: it is a fault of its own.
bool DataFilesWhole(std::string* file, std::string* fault) {
  auto readable = [&](const std::string& name, std::size_t limit, std::string* bytes) {
    const std::string path = CFile::MakeAbsolutePath(name);
    std::string why;
    if (platform::fs::ReadFileBytes(path, limit, *bytes, &why)) return true;
    *fault = errno == ENOENT ? std::string("がない") : "が読めない (" + why + ")";
    *file = SystemName(path);
    return false;
  };
  std::string list, first;
  if (!readable(kDataFileList, 1 << 20, &list)) return false;
  bool named = false;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = std::min(list.find('\n', at), list.size());
    std::string name = list.substr(at, end - at);
    at = end + 1;
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (name.empty()) continue;
    named = true;
    if (!readable(name, 1, &first)) return false;
  }
  if (named) return true;
  *file = SystemName(CFile::MakeAbsolutePath(kDataFileList));
  *fault = "に名前がない";
  return false;
}

}  // namespace

// Enemies, classes, the item files, quests and network quests, in that
// order, each read whole from its folder or the archive standing for it. A
// file that is nowhere leaves its registry empty and says nothing; one that
// is there but damaged or unreadable (a cut or overwritten archive, a pipe
// in its place) is logged and kept in m_dataFaults. Before them the data
// folder must be there, and after them each file of its list (a file lost,
// or a stray folder without the list, stops the game as a missing folder
// does). Run once, before the opening; the registries are only read
// afterwards.
void CDungeonMain::loadDefinitions() {
  m_dataFaults.clear();
  m_dataMissing = false;
  std::string folder;
  if (!DataFolderReadable(&folder)) {
    m_dataMissing = true;
    // Named as the system names it ("/home/José/game/data").
    m_dataFaults.push_back(SystemName(folder) + "が読めない");
    ReportRefusedFile("CDungeonMain::loadDefinitions", folder, "ゲームのデータのフォルダが読めない");
    return;
  }
  // Damaged definitions are told as such first (their reader says what is
  // wrong with the archive, a pipe in its place among them); a data folder
  // whose definitions read stops the game when one of its files is lost.
  if (!LoadRuleDefinitions(&m_dataFaults)) return;
  std::string file, fault;
  if (!DataFilesWhole(&file, &fault)) {
    m_dataMissing = true;
    m_dataFaults.push_back(file + fault);
    ReportRefusedFile("CDungeonMain::loadDefinitions", file, "ゲームのデータのファイル" + fault);
  }
}

void CDungeonMain::reportDamagedData() {
  m_exitCode = 1;
  std::string text = m_dataMissing ? "ゲームのデータが見つからないため、始められません。\n"
                                   : "ゲームのデータが壊れているため、始められません。\n";
  for (const std::string& fault : m_dataFaults) text += "\n" + fault;
  text += "\n\nゲームを入れ直してください。";
  Err.OutString("CDungeonMain::runGame: ゲームのデータが壊れているため終了");
  // The box stands over the game window, centred on it as the game's other
  // dialogs are (and, as they are, it belongs to it), and carries its
  // caption; without a display for it the lines above on stderr are what
  // is told.
  const std::string caption = m_app != nullptr ? m_app->GetMyWindow()->GetOption().caption : std::string();
  std::unique_ptr<IForm> form = CreateForm(320, 240);
  if (!form) return;
  const RECT window = GameWindowRect();
  if (window.right > window.left) form->CentreOn(window.left, window.top, window.right, window.bottom);
  form->MessageBox(text, caption, MsgKind::Error, mbOK);
}
