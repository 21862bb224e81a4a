// The game's application object: makes the window (caption, class name and
// size from the start-up settings) and runs the one main object in it.
#pragma once

#include "toveSDK/frame/AppBase.h"

struct StartupSettings;

class CAppMainWindow : public CAppBase {
 public:
  explicit CAppMainWindow(const StartupSettings& settings) : m_settings(settings) {}

  // MIDI through the sequencer; makes the main object (held by
  // g_pDungeonMain), gives it the settings and runs the game; deletes it
  // when the game has ended (which writes systemdata.dat).
  int MainThread() override;
  // The program's exit code the game left: 0, or 1 when it stopped at
  // start on damaged data.
  int GetExitCode() const { return m_exitCode; }
  // Caption, class "VEZAVARERAVIZEZ", 640x480 unless the display mode is
  // 0 (320x240), caption + system menu + minimise box, not yet visible.
  int SetWindowOption(CWindowOption& option) override;

 private:
  const StartupSettings& m_settings;
  int m_exitCode = 0;
};
