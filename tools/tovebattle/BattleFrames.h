// The battle's frames as the game draws them, for a person to look at: a
// 320 x 240 display of its own (headless unless a video driver is chosen),
// the game's battle screen with its slash and impact animations, and every
// n-th frame written as a BMP file.
#pragma once

#include <memory>
#include <string>

#include "game/battle/HeadlessBattle.h"
#include "game/battle/screen/BattleScreen.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/frame/AppBase.h"

// The battle screen that also records each entry for the message log.
class CRecordingBattleScreen : public CBattleScreen {
 public:
  CRecordingBattleScreen(const BattleScreenSetup& setup, const std::string& enemyImage, CBattleLogScreen& log)
      : CBattleScreen(setup, enemyImage), m_log(log) {}
  void layoutEntry(const std::string& text, int mode, const std::string& header) override {
    m_log.layoutEntry(text, mode, header);
    CBattleScreen::layoutEntry(text, mode, header);
  }

 private:
  CBattleLogScreen& m_log;
};

class CBattleFrames {
 public:
  // Pictures are read relative to the current folder (a game folder).
  CBattleFrames();
  ~CBattleFrames();
  CBattleFrames(const CBattleFrames&) = delete;
  CBattleFrames& operator=(const CBattleFrames&) = delete;

  // The display and the animations; an error text, empty when ready.
  std::string open();
  // The screen of a battle against an enemy with that picture.
  CBattleScreen* makeScreen(IBattleHost* host, const std::string& enemyImage, CBattleLogScreen& log);
  // Runs the battle like RunBattle, drawing each frame over a plain
  // background and writing every `every`-th one (the first included) to
  // dir/frame-NNNNN.bmp. The battle's result (0 unfinished); files counts
  // the pictures written, error names a file that could not be written.
  int run(CDungeonBattle& battle, CHeadlessBattleHost& host, CBattleLogScreen& log, const std::string& dir,
          int every, int& files, std::string& error);

 private:
  struct App : CAppBase {
    bool IsThreadExecute() override { return true; }
  };
  bool write(const std::string& path);

  App m_app;
  std::unique_ptr<CFastDraw> m_draw;
  CFastPlane m_view;
  CSlashMake m_slashes[2];
  CImpactDiffusionMake m_impact;
  std::unique_ptr<CBattleScreen> m_screen;
};
