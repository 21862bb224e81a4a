/*
 * Carries the start-up settings into the running game. MainThread builds the one main object,
 * fills it from m_settings, runs it to its end and keeps its exit code for GetExitCode;
 * SetWindowOption takes the window's size from the same settings.
 */
#include "game/app/AppMainWindow.h"

#include "game/app/StartupDialog.h"
#include "game/app/StartupSettings.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/Globals.h"
#include "toveSDK/sound/MIDIOutput.h"

int CAppMainWindow::MainThread() {
  CMIDIOutput::SelectDevice(2);  // before any MIDI output exists
  g_pDungeonMain.Set(new CDungeonMain);
  CDungeonMain* game = g_pDungeonMain.get();
  const StartupSettings& s = m_settings;
  game->m_speed = s.speed;
  for (int i = 0; i < 3; ++i) game->m_questClearMasks[i] = s.progress.questClearMasks[i];
  game->m_charactersCreated = s.progress.charactersCreated;
  game->m_battleCount = s.progress.battleCount;
  game->m_spareCounter = s.progress.spareCounter;
  game->m_soundMode = s.soundMode;
  game->m_displayMode = s.displayMode;
  game->m_inputMode = s.mouseInput;
  game->m_app = CAppManager::GetApp();
  game->runGame();
  // Read before the Reset below, which deletes the object that game points at.
  m_exitCode = game->getExitCode();
  g_pDungeonMain.Reset();
  return 0;
}

int CAppMainWindow::SetWindowOption(CWindowOption& option) {
  // The window carries the game's name, as the start-up dialog does.
  option.caption = tove_startup_dialog::kCaption;
  option.classname = "VEZAVARERAVIZEZ";
  // Mode 2, full screen, asks for 640x480 just as mode 1 does.
  option.width = m_settings.displayMode != 0 ? 640 : 320;
  option.height = m_settings.displayMode != 0 ? 480 : 240;
  option.style = 0x00CA0000;
  return 0;
}
