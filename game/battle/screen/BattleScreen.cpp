/*
 * Draws a battle onto the game's back plane: the enemy picture, the stacked message lines, the
 * zooming captions and the timed effects. The constructor loads the pictures and copies the
 * dungeon view, so the enemy's size can be asked for before the battle exists; the destructor puts
 * the view back. Effects arrive as a number with elapsed time and duration, and are sent either to
 * code that draws the enemy itself or to code that paints over an enemy already drawn. Between
 * frames the screen keeps only the blink state, random centres and directions, part counters and
 * particles, which a call with start set renews.
 */
#include "game/battle/screen/BattleScreen.h"

#include <algorithm>

#include "game/battle/BattleCaption.h"
#include "game/battle/BattleRandom.h"
#include "game/battle/DungeonBattle.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/draw/TransBlt.h"

// The order is part of the effect numbers: drawShower takes entry e - 300, so 300 is ef-ang, 309
// ef-fir1 and 338 ef-wel. An entry inserted in the middle would shift the numbers after it, and
// one added at the end also needs the upper bound in drawOverEnemy raised.
const SLOAD_CACHE kBattleEffectPictures[] = {
    {"data/effect/ef-ang.bmp", 1},  {"data/effect/ef-bin.bmp", 1},  {"data/effect/ef-cha.bmp", 1},
    {"data/effect/ef-cnf.bmp", 1},  {"data/effect/ef-dar1.bmp", 1}, {"data/effect/ef-dar2.bmp", 1},
    {"data/effect/ef-dar3.bmp", 1}, {"data/effect/ef-evi.bmp", 1},  {"data/effect/ef-fai.bmp", 1},
    {"data/effect/ef-fir1.bmp", 1}, {"data/effect/ef-fir2.bmp", 1}, {"data/effect/ef-fir3.bmp", 1},
    {"data/effect/ef-fir4.bmp", 1}, {"data/effect/ef-fir5.bmp", 1}, {"data/effect/ef-gra.bmp", 1},
    {"data/effect/ef-ice1.bmp", 1}, {"data/effect/ef-ice2.bmp", 1}, {"data/effect/ef-ice3.bmp", 1},
    {"data/effect/ef-ice4.bmp", 1}, {"data/effect/ef-ice5.bmp", 1}, {"data/effect/ef-lif.bmp", 1},
    {"data/effect/ef-lig1.bmp", 1}, {"data/effect/ef-lig2.bmp", 1}, {"data/effect/ef-lig3.bmp", 1},
    {"data/effect/ef-mag.bmp", 1},  {"data/effect/ef-met.bmp", 1},  {"data/effect/ef-new.bmp", 1},
    {"data/effect/ef-poi.bmp", 1},  {"data/effect/ef-sid.bmp", 1},  {"data/effect/ef-slp.bmp", 1},
    {"data/effect/ef-snv.bmp", 1},  {"data/effect/ef-sou.bmp", 1},  {"data/effect/ef-sta.bmp", 1},
    {"data/effect/ef-stu.bmp", 1},  {"data/effect/ef-thu1.bmp", 1}, {"data/effect/ef-thu2.bmp", 1},
    {"data/effect/ef-thu3.bmp", 1}, {"data/effect/ef-thu4.bmp", 1}, {"data/effect/ef-wel.bmp", 1},
    {nullptr, 0}};

// Indexed by e - 50: effects 50 to 55 show the six hit pictures over the view, 56 and 57 the two
// battle1 pictures at the status area.
const SLOAD_CACHE kBattleHitPictures[] = {
    {"data/effect/ef-hit1.bmp", 1},   {"data/effect/ef-hit2.bmp", 1},   {"data/effect/ef-hit3.bmp", 1},
    {"data/effect/ef-hit4.bmp", 1},   {"data/effect/ef-hit5.bmp", 1},   {"data/effect/ef-hit6.bmp", 1},
    {"data/battle/battle1a.bmp", 1}, {"data/battle/battle1b.bmp", 1}, {nullptr, 0}};

// Effects 100 to 105 and 110 to 115 use the whole table by their last digit. Effects 50 to 55
// index it by the battle's hit element and use only entries 1 to 5.
const COLORREF CBattleScreen::kEffectColours[6] = {RGB(255, 255, 255), RGB(255, 127, 127), RGB(127, 191, 255),
                                                   RGB(127, 255, 127), RGB(255, 255, 127), RGB(191, 127, 255)};

namespace {

// The nine appearance transitions by the enemy's appearance number.
const TransitionBltFunc kAppearances[9] = {
    TransitionBltScatter,       // blocks flying in from scattered places
    TransitionBltRise,          // blocks converging from below
    TransitionBltJitterRows,    // rows shaking into place
    TransitionBltDissolveUp,    // 4 x 2 blocks, the lower rows first
    TransitionBltSquareCenter,  // a centred square opening
    TransitionBltCombRows,      // rows sliding in from both sides
    TransitionBltWaveLong,      // rows on a wave that calms down
    TransitionBltFade,          // the whole picture blended in
    TransitionBltTearDown,      // a wipe from the top edge
};

// sin(a x pi / 256) in 16.16 fixed point, a in 512ths of a turn.
int Sine(int a) { return CCosTable::Sin(a); }

}  // namespace

// Runs while no battle is attached yet, so nothing here may ask for the enemy's position. The
// enemy picture must be loaded by the end of it, because the battle's constructor asks for its
// size.
CBattleScreen::CBattleScreen(const BattleScreenSetup& setup, const std::string& enemyImage) : m_setup(setup) {
  m_effectPictures.Set(kBattleEffectPictures);
  m_hitPictures.Set(kBattleHitPictures);

  // The three sparkle strips: the sparkle picture, a large pale star and a
  // small yellow star, each turned in 32 steps.
  CDIB32 picture;
  // Load gives 0 on success. When it fails no strip is made here, and drawBurst draws nothing for
  // a strip without width.
  if (picture.Load("data/battle/sparkle.bmp", false) == 0) m_sparkleMakers[0].Make(&picture);
  // A COLORREF holds red in its lowest byte, so 0x80FFFF is red 255, green 255, blue 128, a light
  // yellow, and 0xFFFFD0 has its red lowered to 208.
  const struct {
    int size;
    COLORREF colour;
  } stars[2] = {{16, 0xFFFFD0}, {12, 0x80FFFF}};
  for (int k = 0; k < 2; ++k) {
    m_font.SetSize(stars[k].size);
    m_font.SetColor(stars[k].colour);
    m_font.SetText("☆");
    m_font.DrawToDIB(&picture);
    picture.SetColorKeyRGB(0, 0, 0);
    m_sparkleMakers[k + 1].Make(&picture);
  }
  // The same font object writes the messages, so the star sizes and colours are replaced before
  // any line is rendered.
  m_font.SetSize(12);
  m_font.SetColor(0xFFFFFF);
  m_font.SetFace(1);

  if (!enemyImage.empty() && m_enemy.Load(enemyImage, true) == 0) m_enemy.SetColorKeyRGB(0, 0, 0);

  // The snapshot is made only when the view picture has a size; the destructor tells by the
  // snapshot's width whether there is something to put back.
  if (m_setup.viewPicture != nullptr) {
    int w = 0, h = 0;
    m_setup.viewPicture->GetSize(w, h);
    if (w > 0 && h > 0 && m_viewSnapshot.CreateSurface(w, h, false) == 0) m_viewSnapshot.Copy(m_setup.viewPicture, 0, 0);
  }
}

// Writes through the view picture's pointer, so that picture must outlive this screen, and the
// battle must have finished drawing before this runs.
CBattleScreen::~CBattleScreen() {
  int w = 0, h = 0;
  m_viewSnapshot.GetSize(w, h);
  if (m_setup.viewPicture != nullptr && w > 0) m_setup.viewPicture->Copy(&m_viewSnapshot, 0, 0);
}

// With no battle attached the enemy's place is 5, 5. These are read anew at each draw, so a battle
// that moves its enemy moves the picture with it.
int CBattleScreen::enemyX() const { return m_battle != nullptr ? m_battle->enemyX : 5; }
int CBattleScreen::enemyY() const { return m_battle != nullptr ? m_battle->enemyY : 5; }
int CBattleScreen::hitElement() const { return m_battle != nullptr ? m_battle->hitElement : 0; }

// Effects 17 and 18 leave a random shift on the draw object. Taking it back at the start of a
// frame keeps the screen from staying displaced after the shaking ends.
void CBattleScreen::beginFrame() {
  if (m_setup.draw != nullptr) m_setup.draw->SetOffset(0, 0);
}

// --- the enemy ------------------------------------------------------------------

void CBattleScreen::enemyPictureSize(int& width, int& height) { m_enemy.GetSize(width, height); }

void CBattleScreen::releaseEnemyPicture() { m_enemy.Release(); }

// This and the enemy's other draw methods test the picture's size first, so a battle whose picture
// is absent or did not load can still call them.
void CBattleScreen::drawEnemy() {
  int w = 0, h = 0;
  m_enemy.GetSize(w, h);
  if (w > 0 && h > 0 && m_setup.back != nullptr) m_setup.back->CopyKeyed(&m_enemy, enemyX(), enemyY());
}

// A number outside 0 to 8 falls back to appearance 0, which keeps the index inside kAppearances.
void CBattleScreen::drawAppearance(int kind, int phase) {
  if (kind < 0 || kind > 8) kind = 0;
  int w = 0, h = 0;
  m_enemy.GetSize(w, h);
  if (w <= 0 || h <= 0 || m_setup.back == nullptr) return;
  kAppearances[kind](m_setup.back, &m_enemy, enemyX(), enemyY(), phase, TransitionKindCopy);
}

void CBattleScreen::drawEnemyFade(int ratio) {
  int w = 0, h = 0;
  m_enemy.GetSize(w, h);
  if (w > 0 && h > 0 && m_setup.back != nullptr) m_setup.back->BlendRatio(&m_enemy, enemyX(), enemyY(), ratio);
}

// --- the message window -----------------------------------------------------------

void CBattleScreen::clearLines() { m_lineCount = 0; }

// Each line starts where the heights of those before it end, so wrapped lines take the room they
// need and empty ones take none.
void CBattleScreen::drawLines() {
  if (m_setup.back == nullptr) return;
  int y = 0;
  for (int i = 0; i < m_lineCount; ++i) {
    m_setup.back->CopyKeyed(&m_lines[i], kWindowLeft, kWindowTop + y);
    int w = 0, h = 0;
    m_lines[i].GetSize(w, h);
    y += h;
  }
}

void CBattleScreen::renderLine(CFastPlane& line, const std::string& text, int wrap) {
  m_font.SetText(text);
  m_font.DrawToPlane(&line, 0, wrap);
}

// Adds one text to the window, starting it afresh when there is no room. All font attributes are
// set on each call because a caption leaves the shared font large, italic and bold. Mode 1 is a
// caption: it drops the other lines and becomes m_lines[0], where drawCaption looks for it.
void CBattleScreen::layoutEntry(const std::string& text, int mode, const std::string& header) {
  m_font.SetSize(12);
  m_font.SetColor(0xFFFFFF);
  m_font.SetFace(1);
  m_font.SetItalic(false);
  m_font.SetUnderline(false);
  m_font.SetStrikeOut(false);
  m_font.SetWeight(300);
  m_font.SetText(text);
  const bool caption = mode == 1;
  if (caption) {
    m_lineCount = 0;
    m_font.SetSize(CaptionCharHeight(text));
    m_font.SetItalic(true);
    m_font.SetWeight(700);
  }
  // Measured with the wrap width before anything is rendered, since the wrapped height decides
  // whether the text still fits under the lines shown.
  int w = 0, h = 0;
  m_font.GetSize(w, h, kWindowWidth);
  int shown = 0;
  for (int i = 0; i < m_lineCount; ++i) {
    int lw = 0, lh = 0;
    m_lines[i].GetSize(lw, lh);
    shown += lh;
  }
  // The window holds four pictures: a fifth line (empty texts take no
  // height) starts it afresh like one that does not fit.
  if (h + shown > kWindowHeight || m_lineCount >= 4) m_lineCount = 0;
  // The header is repeated whenever the window begins empty, so a continued message keeps its
  // heading. Header and text then fill two of the four pictures, and the header's height counts
  // from the next call on.
  if (!caption && !header.empty() && m_lineCount == 0) {
    renderLine(m_lines[0], header, kWindowWidth);
    m_lineCount = 1;
  }
  renderLine(m_lines[m_lineCount], text, caption ? 0 : kWindowWidth);
  ++m_lineCount;
}

// Shows the caption in m_lines[0] shrinking into place. CaptionZoomRatio gives both the size and
// the blend strength; from 256 on the caption is settled and is copied plainly at its own size.
void CBattleScreen::drawCaption(int elapsed, int waitMs) {
  CFastPlane* back = m_setup.back;
  CFastPlane& caption = m_lines[0];
  int w = 0, h = 0;
  caption.GetSize(w, h);
  if (back == nullptr || w <= 0 || h <= 0) return;
  const int r = CaptionZoomRatio(elapsed, waitMs);
  if (r >= 256) {
    back->CopyKeyed(&caption, (kWindowWidth - w) / 2 + kWindowLeft, (kWindowHeight - h) / 2 + kWindowTop);
    return;
  }
  // The zoomed copies centre on 180 where the settled one uses 175.
  const int half = waitMs / 2;
  // In the second half of the wait a fainter echo follows, shrinking from 1.5 times the size while
  // its strength rises from 0 towards 128. With waitMs 1000 and elapsed 750, v and q are both 64,
  // so the echo is 1.25 times the size at strength 64. The test on half also prevents a division
  // by zero.
  if (elapsed >= half && half > 0) {
    const int v = (elapsed - half) * 128 / half;
    const int q = 128 - v;
    const SIZE echo = {w + q * w / 256, h + q * h / 256};
    back->BlendKeyedRatio(&caption, (180 - echo.cx) / 2 + kWindowLeft, (kWindowHeight - echo.cy) / 2 + kWindowTop, v,
                          nullptr, &echo);
  }
  // The main copy goes from about 1.5 times the size down to the natural one. With r 100 and a
  // width of 100, q is 155 and the copy is 130 wide at strength 100.
  const int q = 255 - r;
  const SIZE size = {w + q * w / 511, h + q * h / 511};
  back->BlendKeyedRatio(&caption, (180 - size.cx) / 2 + kWindowLeft, (kWindowHeight - size.cy) / 2 + kWindowTop, r,
                        nullptr, &size);
}

// --- effects ------------------------------------------------------------------------

bool CBattleScreen::blink(bool drawWhen) {
  // One toggle serves all blinking effects and flips at every call, so an effect must ask just
  // once per frame to show on alternate frames. drawWhen chooses which of the two frames draws.
  m_blinkToggle = !m_blinkToggle;
  return m_blinkToggle == drawWhen;
}

// Uses the back plane unchecked, as the other effect helpers do; drawEffect returns early without
// one.
void CBattleScreen::addColour(int r, int g, int b, const RECT* area) {
  m_setup.back->AddColor(RGB(r, g, b), area);
}

void CBattleScreen::subColour(int grey) { m_setup.back->SubColor(RGB(grey, grey, grey)); }

void CBattleScreen::tint(COLORREF colour, int x, int y, int w, int h, int ratio) {
  CFastPlane fill;
  // Without a surface the tint is left out for this frame and the rest of the effect still draws.
  if (fill.CreateSurface(w, h, false) != 0) return;
  fill.SetFillColor(colour);
  fill.Clear();
  m_setup.back->BlendRatio(&fill, x, y, ratio);
}

// Draws one frame of an effect, the enemy included. Once elapsed reaches duration nothing is
// drawn, not even the enemy, so the caller must draw it again itself. start marks the first frame,
// when random places are chosen.
void CBattleScreen::drawEffect(int effect, int elapsed, int duration, bool start) {
  if (m_setup.back == nullptr || elapsed >= duration || duration <= 0) return;
  // Only the low 16 bits of a number select the effect, so 65538 draws as 2.
  const int e = effect % 65536;
  // Progress runs from 0 to 255: 300 of 1200 ms gives 64. The product is made in 64 bits because
  // elapsed times 256 would leave the int range from 8388608 ms on.
  const int p = static_cast<int>(static_cast<long long>(elapsed) * 256 / duration);
  // These effects move, dissolve, recolour or hide the enemy, so a plain copy drawn first would
  // show through beneath them.
  const bool instead = e == 1 || e == 2 || e == 3 || e == 4 || e == 12 || e == 17 || e == 18 || (e >= 110 && e <= 115);
  if (instead) {
    drawEnemyEffect(e, elapsed, duration, p);
    return;
  }
  drawEnemy();
  drawOverEnemy(e, elapsed, duration, p, start);
}

void CBattleScreen::drawEnemyEffect(int e, int, int, int p) {
  CFastPlane* back = m_setup.back;
  int w = 0, h = 0;
  m_enemy.GetSize(w, h);
  switch (e) {
    case 1:
      if (blink(true)) drawEnemy();
      return;
    case 2:
      // A sideways wave of 16 pixels running down the picture.
      for (int i = 0; i < h; ++i) {
        // Copied row by row, each with its own shift. Sine takes 512ths of a turn, so p carries
        // the wave through about one full turn during the effect: row 0 at p 64 asks for
        // Sine(128), which is 65536, and moves 16 pixels right.
        const RECT row = {0, i, w, i + 1};
        back->CopyKeyed(&m_enemy, enemyX() + ((Sine(i + 2 * p) * 16) >> 16), enemyY() + i, &row);
      }
      return;
    case 3:
      if (w > 0) TransitionBltScatter(back, &m_enemy, enemyX(), enemyY(), p, TransitionKindCopyKeyed);
      return;
    case 4:
      if (w > 0) TransitionBltMosaic(back, &m_enemy, enemyX(), enemyY(), p, TransitionKindCopyKeyed);
      return;
    case 12: {
      if (!blink(true)) return;
      // The jitter can carry an enemy near the edge off the screen: at x 5 a shift of -8 would
      // give -3, which is held at 0.
      const int x = std::max(enemyX() + BattleRandom(20) - 10, 0);
      const int y = std::max(enemyY() + BattleRandom(20) - 10, 0);
      if (w > 0) back->CopyKeyed(&m_enemy, x, y);
      return;
    }
    case 17:
    case 18: {
      const int shift = BattleRandom(10) - 5;
      // Shakes through the draw object's offset rather than the enemy's position, sideways for 17
      // and up and down for 18. The offset stays until beginFrame clears it.
      if (m_setup.draw != nullptr) m_setup.draw->SetOffset(e == 17 ? shift : 0, e == 18 ? shift : 0);
      drawEnemy();
      return;
    }
    default: {  // 110 to 115: the enemy in a colour
      if (!blink(false) || w <= 0 || h <= 0) return;
      CFastPlane tinted;
      if (tinted.CreateSurface(w, h, false) != 0) return;
      tinted.SetFillColor(kEffectColours[e - 110]);
      tinted.Clear();
      tinted.BlendRatio(&m_enemy, 0, 0, 144);
      // Blending has turned the picture's black background into a mix with the fill colour, so
      // black no longer works as the key. It is taken from the top left pixel instead, which must
      // therefore belong to the background.
      tinted.SetColorKeyPos(0, 0);
      back->CopyKeyed(&tinted, enemyX(), enemyY());
      return;
    }
  }
}

// Paints over an enemy that drawEffect has just drawn. t and d are the elapsed time and the
// duration, p the progress from 0 to 255.
void CBattleScreen::drawOverEnemy(int e, int t, int d, int p, bool start) {
  // s rises from 0 to 256 at the middle of the effect and falls back.
  const int s = (Sine(p) * 256) >> 16;
  switch (e) {
    case 5:
    case 6:
    case 7:
      // Effects 5, 6 and 7 are one, two and three slashes in a row. Slashes and impacts have
      // separate part counters.
      drawSplit(e - 4, t, d, start, m_slashPart, true);
      return;
    case 8:
    case 9:
    case 10:
      drawBurst(e - 8, t, d, start);
      return;
    case 11:
      drawSlash(t, d, start);
      return;
    case 16:
      if (blink(false)) addColour(192, 192, 192);
      return;
    case 19:
      addColour((255 - p) / 2, (255 - p) / 2, (255 - p) / 2);
      return;
    case 21:
      addColour(p / 2, p / 2, p / 2);
      return;
    case 20:
    case 28:
    case 29:
    case 30:
    case 35:
    case 36:
    case 37: {
      // The leading channels get c and the others about a quarter of it: at p 64, s is 181, so
      // effect 20 adds 181, 45, 45.
      const int c = s % 256, a = (s / 4) % 256;
      switch (e) {
        case 20: addColour(c, a, a); break;
        case 28: addColour(a, a, c); break;
        case 29: addColour(a, c, a); break;
        case 30: addColour(c, c, c); break;
        case 35: addColour(c, a, c); break;
        case 36: addColour(c, c, a); break;
        default: addColour(a, c, c); break;
      }
      return;
    }
    case 22: case 23: case 24: case 25: case 26: case 27:
    case 38: case 39: case 40: case 41: case 42: case 43: {
      // Effects 22 to 24 begin strong and fade, the others grow. At p 56 effect 22 adds 199, 99,
      // 99 and effect 25 adds 56, 28, 28.
      const int G = e <= 24 ? 255 - p : p;
      const int g = G / 2;
      switch (e) {
        case 22: case 25: addColour(G, g, g); break;
        case 23: case 26: addColour(g, g, G); break;
        case 24: case 27: addColour(g, G, g); break;
        case 38: case 39: addColour(G, G, g); break;
        case 40: case 41: addColour(G, g, G); break;
        default: addColour(g, G, G); break;
      }
      return;
    }
    case 31:
      subColour(s % 256);
      return;
    case 32:
      subColour(p / 2);
      return;
    case 33: {
      // Brightens the view square alone, unlike effect 21 with the same strengths.
      const RECT view = {kViewLeft, kViewTop, kViewLeft + kViewSide, kViewTop + kViewSide};
      addColour(p / 2, p / 2, p / 2, &view);
      return;
    }
    case 34:
      subColour((255 - p) / 2);
      return;
    case 50: case 51: case 52: case 53: case 54: case 55: {
      if (!blink(false)) return;
      const int element = hitElement();
      // The test keeps the index inside the colour table; element 0 shows the hit picture without
      // a tint.
      if (element >= 1 && element <= 5)
        tint(kEffectColours[element], kViewLeft, kViewTop, kViewSide, kViewSide, 192);
      if (CFastPlane* hit = m_hitPictures.GetPlane(e - 50)) m_setup.back->Add(hit, kViewLeft, kViewTop);
      return;
    }
    case 56:
    case 57:
      if (!blink(false)) return;
      if (CFastPlane* hit = m_hitPictures.GetPlane(e - 50)) m_setup.back->Add(hit, kViewLeft, kStatusTop);
      return;
    case 100: case 101: case 102: case 103: case 104: case 105:
      if (blink(false)) tint(kEffectColours[e - 100], kViewLeft, kViewTop, kViewSide, kViewSide, 192);
      return;
    case 200:
      drawShower(e, t, d, start);
      return;
    case 201:
      drawImpact(t, d, start);
      return;
    case 202:
    case 203:
    case 204:
      drawSplit(e - 201, t, d, start, m_impactPart, false);
      return;
    default:
      if (e >= 300 && e <= 338) drawShower(e, t, d, start);
      return;  // every other number: the enemy alone
  }
}

// Plays n slashes or impacts one after another within d. part is a member passed by reference and
// remembers between frames which one is running. With n 3 and d 900 each lasts 300, so at t 650
// the third is running at its own time 50.
void CBattleScreen::drawSplit(int n, int t, int d, bool start, int& part, bool slash) {
  const int each = d / n;
  if (start) part = 0;
  // Searched from the last part down, so a long frame that jumps over a part lands in the current
  // one. Entering a part sets start, giving it a new random place, and k > part lets that happen
  // once per part.
  for (int k = n - 1; k >= 1; --k) {
    if (t >= k * each && k > part) {
      part = k;
      start = true;
      break;
    }
  }
  // A duration shorter than the parts leaves nothing to draw.
  if (each <= 0) return;
  if (slash)
    drawSlash(t - part * each, each, start);
  else
    drawImpact(t - part * each, each, start);
}

// Adds a picture that may reach over the left or top edge. The hidden strip is cut from the source
// instead: at x -12 the copy begins at source column 12 and is placed at 0. A picture wholly
// beyond those edges is dropped.
void CBattleScreen::addCut(CFastPlane* src, int x, int y, int ratio, bool natural) {
  if (src == nullptr) return;
  int w = 0, h = 0;
  src->GetSize(w, h);
  RECT part = {0, 0, w, h};
  if (x < 0) {
    part.left = -x;
    x = 0;
  }
  if (y < 0) {
    part.top = -y;
    y = 0;
  }
  if (part.left >= part.right || part.top >= part.bottom) return;
  if (natural)
    m_setup.back->BltNaturalLevel(src, x, y, ratio, &part);
  else if (ratio >= 256)
    m_setup.back->Add(src, x, y, &part);
  else
    m_setup.back->AddRatio(src, x, y, ratio, &part);
}

// Six slashes spread from one centre, taken alternately from the two slash sets. Directions and
// frames are counted on the first set but used for both, so the sets have to match. Places chosen
// at start are kept in members, so later frames continue the same slashes.
void CBattleScreen::drawSlash(int t, int d, bool start) {
  CSlashMake* first = m_setup.slashes[0];
  if (first == nullptr || m_setup.slashes[1] == nullptr || d <= 0) return;
  if (start) {
    // One random direction in each sixth of the circle.
    const int D = first->GetDirections();
    // Taking the difference of both bounds makes the sixths join without gaps when D is not a
    // multiple of 6: with D 32 they begin at 0, 5, 10, 16, 21 and 26.
    for (int i = 0; i < 6; ++i) m_slashDirections[i] = i * D / 6 + BattleRandom((i + 1) * D / 6 - i * D / 6);
    m_slashCentreX = 75 + BattleRandom(40);
    m_slashCentreY = 75 + BattleRandom(40);
  }
  const int p = t * 256 / d;
  const int f = first->GetFrameCount() * t / d;
  const int r = 256 - p;
  // Reached when t equals d, as in the remainder drawSplit leaves: 1000 ms in three parts of 333
  // ends with t 333 of 333.
  if (r <= 0) return;
  for (int i = 0; i < 6; ++i) {
    CSlashMake* slash = m_setup.slashes[i & 1];
    int ox = 0, oy = 0;
    slash->GetOffset(m_slashDirections[i], f, &ox, &oy);
    addCut(slash->GetPlane(m_slashDirections[i], f), m_slashCentreX - ox, m_slashCentreY - oy, r, false);
  }
}

// Plays one impact round a centre that stays fixed from its first frame to its last.
void CBattleScreen::drawImpact(int t, int d, bool start) {
  if (d <= 0) return;
  if (start) {
    m_impactCentreX = 80 + BattleRandom(30);
    m_impactCentreY = 80 + BattleRandom(30);
  }
  if (m_setup.impact == nullptr) return;
  // While t is below d the frame runs from 0 to 14, and the strength below falls with it: at 100
  // of 300 ms it is frame 5 at strength 171.
  CFastPlane* frame = m_setup.impact->GetPlane(t * 15 / d);
  if (frame == nullptr) return;
  int w = 0, h = 0;
  frame->GetSize(w, h);
  addCut(frame, m_impactCentreX - w / 2, m_impactCentreY - h / 2, 256 - t * 256 / d, true);
}

void CBattleScreen::drawBurst(int k, int t, int d, bool start) {
  // Each of the three bursts owns ten particles of the array, so starting one leaves the others'
  // particles alone.
  CSparkleProperty* particles = &m_sparkles[10 * k];
  if (start) {
    for (int i = 0; i < 10; ++i) {
      CSparkleProperty& s = particles[i];
      s.m_y = 85 + BattleRandom(20);
      s.m_x = 85 + BattleRandom(20);
      // The first five particles fly left and the rest right. A negative m_vy is upwards, against
      // the positive gravity that pulls them back down.
      s.m_vx = 200 + BattleRandom(100);
      if (i < 5) s.m_vx = -s.m_vx;
      s.m_vy = -BattleRandom(350);
      s.m_gravity = 700;
      s.m_vz = 250;
      s.m_useFloor = true;
      s.m_floor = 185;
      s.m_bounce = 0.8;
    }
  }
  CSparkleMake& maker = m_sparkleMakers[k];
  int sw = 0, sh = 0;
  maker.GetPlane()->GetSize(sw, sh);
  const int frameMs = m_setup.host != nullptr ? m_setup.host->getFrameMs() : 0;
  // The last 250 ms fade the particles out.
  const int ratio = d - t <= 250 ? (d - t) * 255 / 250 : 255;
  for (int i = 0; i < 10; ++i) {
    CSparkleProperty& s = particles[i];
    // Moved before the strip is tested, so the particles advance by the frame time even when there
    // is no picture to draw.
    s.Update(frameMs);
    if (sw <= 0) continue;
    // The sparkle strip is turned by the particle's direction plus a quarter turn of 128, the
    // stars by m_z. Masking with 511 wraps the angle into one turn.
    const int direction = k == 0 ? s.GetDirection() + 128 : static_cast<int>(s.m_z);
    RECT cell;
    maker.GetFrameRect(direction & 511, &cell);
    const int x = static_cast<int>(s.m_x), y = static_cast<int>(s.m_y);
    if (ratio >= 255)
      m_setup.back->CopyKeyed(maker.GetPlane(), x, y, &cell);
    else
      m_setup.back->BlendKeyedRatio(maker.GetPlane(), x, y, ratio, &cell);
  }
}

// Keeps 25 particles falling to the lower left: small stars over the whole screen for 200, an
// effect picture within the view for 300 to 338. m_x doubles as the state: below 0 the particle
// waits for a new start, above 900 it is finished, and between them it is moving.
void CBattleScreen::drawShower(int e, int t, int d, bool start) {
  const bool stars = e == 200;
  // Allocated at the first shower and reused by later ones; start resets the particles.
  if (m_shower.isNull()) m_shower.Resize(25);
  auto park = [](CSparkleProperty& s) {
    s.m_x = -100;
    s.m_y = -100;
  };
  if (start) {
    for (int i = 0; i < 25; ++i) {
      CSparkleProperty& s = m_shower[i];
      park(s);
      s.m_gravity = 0;
      s.m_floor = 480;
      s.m_vz = stars ? 1000 : 0;
    }
  }
  CFastPlane* picture = stars ? nullptr : m_effectPictures.GetPlane(e - 300);
  int pw = 0, ph = 0;
  if (picture != nullptr) picture->GetSize(pw, ph);
  const int frameMs = m_setup.host != nullptr ? m_setup.host->getFrameMs() : 0;
  for (int i = 0; i < 25; ++i) {
    CSparkleProperty& s = m_shower[i];
    if (s.m_x > 900) continue;  // finished until the next effect
    if (s.m_x < 0) {
      s.m_vx = stars ? -2 * (80 + BattleRandom(40)) : -2 * (75 + BattleRandom(50));
      s.m_vy = stars ? 4 * (80 + BattleRandom(40)) : 4 * (75 + BattleRandom(50));
      s.m_z = 0;
      s.m_x = BattleRandom(320);
      s.m_y = 0;
      const int h = 240 - BattleRandom(120);
      // Times in ms to fall h pixels and to reach the left edge. At m_vy 400 and h 200 the fall
      // takes 500; from x 60 at m_vx -200 the edge is reached in 300. With 250 ms left, less than
      // the smaller, the particle is retired, so the shower thins out towards its end.
      const int fall = static_cast<int>(h * 1000 / s.m_vy);
      const int leave = static_cast<int>(-s.m_x * 1000 / s.m_vx);
      // Too little time left to fall or to leave: no new start.
      if (d - t < std::min(fall, leave)) {
        s.m_x = 999;
        continue;
      }
    }
    s.Update(frameMs);
    // The bounds are tested on the position itself; only the drawing place
    // is cut to whole pixels (toward zero), so a star at x -0.5 restarts
    // rather than showing at 0.
    const double px = s.m_x, py = s.m_y;
    const int x = static_cast<int>(px), y = static_cast<int>(py);
    if (stars) {
      if (px >= 0 && px < 320 && py >= 0 && py <= 240) {
        CSparkleMake& maker = m_sparkleMakers[1 + (i & 1)];
        int sw = 0, sh = 0;
        maker.GetPlane()->GetSize(sw, sh);
        if (sw <= 0) continue;
        RECT cell;
        maker.GetFrameRect(static_cast<int>(s.m_z) & 511, &cell);
        m_setup.back->CopyKeyed(maker.GetPlane(), x, y, &cell);
      } else {
        // Having left the screen, the star is parked and gets a new random start on the next
        // frame.
        park(s);
      }
      continue;
    }
    // A particle right of the view or above it is not drawn but keeps moving, so one started at x
    // 250 can still drift in from the side. It is parked only after passing the bottom by more
    // than the picture's height, or the left edge by its width.
    if (px >= 5 - pw && px < 185 && py >= 5 && py < 185) {
      if (picture != nullptr && pw > 0) m_setup.back->Add(picture, x, y);
    } else if (px < 5 - pw || py > 185 + ph) {
      park(s);
    }
  }
}
