// CBattleScreen: what a battle shows in the game. The battle's playback
// calls it at the moments it draws (IBattleScreen); the screen draws onto
// the display's back plane in the 320 x 240 picture: the enemy picture
// centred in the 180 x 180 view at (5, 5), its appearance and fade, the
// message window's line pictures at (8, 193) (175 x 42), the zoomed
// captions, and every picture effect of an entry (tints, flashes, pulses,
// hits, slashes, sparkle bursts, star showers, picture rains, impacts).
//
// The screen keeps the pictures a battle needs (the enemy, the line
// pictures, the sparkle strips, the effect and hit picture caches, a copy of
// the view picture it puts back when the battle ends) and the effects'
// running state (blink, particles, slash and impact parts). Its random
// draws come from the battle's random source (the game's one generator).
#pragma once

#include <string>

#include "game/battle/BattleHost.h"
#include "toveSDK/draw/EffectMake.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/Holders.h"
#include "toveSDK/frame/LoadCache.h"
#include "toveSDK/frame/Rand.h"

class CDungeonBattle;
class CFastDraw;

// Where a battle screen draws and what it borrows from the game. Nothing is
// owned; every pointer but back may be null (no screen shake, no view to
// keep, no slash or impact animation: those effects then draw only the
// enemy).
struct BattleScreenSetup {
  CFastPlane* back = nullptr;       // the picture composed this frame
  CFastDraw* draw = nullptr;        // its screen offset (effects 17, 18)
  IBattleHost* host = nullptr;      // the frame time moves the particles
  CFastPlane* viewPicture = nullptr;  // 180 x 180 dungeon view, restored at the end
  CSlashMake* slashes[2] = {nullptr, nullptr};
  CImpactDiffusionMake* impact = nullptr;
};

class CBattleScreen : public IBattleScreen {
 public:
  // The six colours of the tints and hits: white, then the elements 紅, 蒼,
  // 碧, 光, 闇 (COLORREF).
  static const COLORREF kEffectColours[6];
  // Places of the 320 x 240 picture.
  static constexpr int kWindowLeft = 8, kWindowTop = 193, kWindowWidth = 175, kWindowHeight = 42;
  static constexpr int kViewLeft = 5, kViewTop = 5, kViewSide = 180;
  static constexpr int kStatusTop = 190;

  // Loads the enemy picture (path 0 of the enemy; black is its key), makes
  // the three sparkle strips and keeps a copy of the view picture.
  CBattleScreen(const BattleScreenSetup& setup, const std::string& enemyImage);
  // Puts the view picture back as it was when the battle began.
  ~CBattleScreen() override;
  CBattleScreen(const CBattleScreen&) = delete;
  CBattleScreen& operator=(const CBattleScreen&) = delete;

  // The battle whose enemy place and hit element the screen reads; set
  // once the battle is built (before its first update).
  void attach(const CDungeonBattle* battle) { m_battle = battle; }

  // --- IBattleScreen ------------------------------------------------------
  void beginFrame() override;
  void enemyPictureSize(int& width, int& height) override;
  void releaseEnemyPicture() override;
  void drawEnemy() override;
  void drawAppearance(int kind, int phase) override;
  void drawEnemyFade(int ratio) override;
  void drawEffect(int effect, int elapsed, int duration, bool start) override;
  void drawCaption(int elapsed, int waitMs) override;
  void drawLines() override;
  void clearLines() override;
  void layoutEntry(const std::string& text, int mode, const std::string& header) override;

  // --- what tests and tools look at ---------------------------------------
  int lineCount() const { return m_lineCount; }
  CFastPlane* linePicture(int i) { return (i >= 0 && i < 4) ? &m_lines[i] : nullptr; }
  CFastPlane* enemyPicture() { return &m_enemy; }
  CFastPlane* hitPicture(int n) { return m_hitPictures.GetPlane(n); }
  CFastPlane* effectPicture(int n) { return m_effectPictures.GetPlane(n); }
  CSparkleMake& sparkleMaker(int k) { return m_sparkleMakers[k]; }
  CSparkleProperty& sparkle(int i) { return m_sparkles[i]; }
  CSparkleProperty* shower() { return m_shower.get(); }
  bool blinkToggle() const { return m_blinkToggle; }
  int slashPart() const { return m_slashPart; }
  int impactPart() const { return m_impactPart; }
  int slashCentreX() const { return m_slashCentreX; }
  int slashCentreY() const { return m_slashCentreY; }
  int slashDirection(int i) const { return m_slashDirections[i]; }
  int impactCentreX() const { return m_impactCentreX; }
  int impactCentreY() const { return m_impactCentreY; }

 private:
  int enemyX() const;
  int enemyY() const;
  int hitElement() const;
  // Flips the blink and tells whether this frame draws: on the frames the
  // flip made it `drawWhen`.
  bool blink(bool drawWhen);
  // The whole picture composed this frame gets a colour added / taken away.
  void addColour(int r, int g, int b, const RECT* area = nullptr);
  void subColour(int grey);
  // A size x size picture of one colour blended onto the back plane.
  void tint(COLORREF colour, int x, int y, int w, int h, int ratio);
  void drawEnemyEffect(int e, int t, int d, int p);
  void drawOverEnemy(int e, int t, int d, int p, bool start);
  // Effects 5 to 7 and 202 to 204: n parts one after another; part holds
  // the one running.
  void drawSplit(int n, int t, int d, bool start, int& part, bool slash);
  void drawSlash(int t, int d, bool start);
  void drawImpact(int t, int d, bool start);
  void drawBurst(int k, int t, int d, bool start);
  void drawShower(int e, int t, int d, bool start);
  // Adds (ratio 256: plainly) src at (x, y), cutting what lies left of or
  // above the picture's corner.
  void addCut(CFastPlane* src, int x, int y, int ratio, bool natural);
  void renderLine(CFastPlane& line, const std::string& text, int wrap);

  BattleScreenSetup m_setup;
  const CDungeonBattle* m_battle = nullptr;
  CCosTable m_cosTable;  // the sine of the wave
  CFastPlane m_enemy;
  CFastPlane m_viewSnapshot;
  CExtendedFont m_font;
  CFastPlane m_lines[4];
  int m_lineCount = 0;
  CSparkleMake m_sparkleMakers[3];
  CSparkleProperty m_sparkles[30];
  auto_array<CSparkleProperty> m_shower;  // 25, made on first use
  CPlaneLoaderBase<CFastPlane> m_effectPictures;
  CPlaneLoaderBase<CFastPlane> m_hitPictures;
  bool m_blinkToggle = false;
  int m_slashCentreX = 0, m_slashCentreY = 0;
  int m_slashDirections[6] = {};
  int m_slashPart = 0;
  int m_impactPart = 0;
  int m_impactCentreX = 0, m_impactCentreY = 0;
};

// The battle's effect pictures: "data/effect/" + name + ".bmp", numbered 0
// to 38 (the rains 300 to 338), and the hit pictures 0 to 7 (effects 50 to
// 57). Null-terminated tables for the load caches.
extern const SLOAD_CACHE kBattleEffectPictures[];
extern const SLOAD_CACHE kBattleHitPictures[];
