/*
 * Paints a night marsh out of separate pieces, each drawn directly onto the caller's Canvas.
 * MarshScene sets the order, from the sky at the back to the reeds in front, and each piece relies
 * on the later ones to cover its lower edge. The random shapes take their seeds from the caller,
 * and no state outlives a call.
 */
#include "tools/tovedata/ScreensScenery.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/tovedata/ScreensArt.h"

namespace tove_data::screens {

void Moon(Canvas& canvas, int cx, int cy, int radius) {
  // Faint discs pile up into a glow: radius 13 draws 13 of them, from 39 down to 15, so a pixel
  // beside the moon gets all of them and one at the rim only one.
  for (int r = radius * 3; r > radius; r -= 2)
    canvas.FillCircle(cx, cy, r, Rgb(190, 200, 255), 10);
  canvas.FillCircle(cx, cy, radius, Rgb(255, 248, 220));
  canvas.FillCircle(cx - radius / 3, cy - radius / 4, radius / 4, Rgb(225, 215, 190), 160);
  canvas.FillCircle(cx + radius / 3, cy + radius / 3, radius / 5, Rgb(225, 215, 190), 140);
  canvas.FillCircle(cx + radius / 5, cy - radius / 2, radius / 7, Rgb(225, 215, 190), 120);
}

void Ridge(Canvas& canvas, int top, int bottom, int roughness, std::uint32_t colour, std::uint32_t seed) {
  Random random(seed);
  std::vector<Point> points;
  points.push_back({0, bottom});
  int y = top + random.Range(0, roughness);
  for (int x = 0; x <= canvas.Width(); x += 8) {
    // Each step moves at most half the roughness, and the skyline stays within top..top + 2 *
    // roughness. Keep bottom at or below that range, or the hills dip under their own base.
    y = std::clamp(y + random.Range(-roughness / 2, roughness / 2), top, top + roughness * 2);
    points.push_back({x, y});
  }
  // At width 320 the last sample falls on x = 320, so this closing edge is vertical; a width that
  // is not a multiple of 8 would slope here.
  points.push_back({canvas.Width(), bottom});
  canvas.FillPolygon(points, colour);
}

void Tower(Canvas& canvas, int cx, int baseY, int height, int width, std::uint32_t colour, bool lit) {
  const int half = width / 2;
  const int top = baseY - height;
  // Body narrows a little towards the top; a balcony; a spire.
  canvas.FillPolygon({{cx - half, baseY}, {cx - half * 4 / 5, top + height / 5}, {cx + half * 4 / 5, top + height / 5},
                      {cx + half, baseY}},
                     colour);
  canvas.FillRect(cx - half, top + height / 5 - 3, width, 4, colour);
  // Width 26 puts blocks 3 pixels wide at offsets 1, 6, 11, 16 and 21, with gaps of 2 between
  // them.
  for (int k = 0; k < 5; ++k)  // battlements
    canvas.FillRect(cx - half + k * width / 5 + 1, top + height / 5 - 6, width / 10 + 1, 3, colour);
  canvas.FillPolygon({{cx - half * 3 / 5, top + height / 5 - 3}, {cx, top}, {cx + half * 3 / 5, top + height / 5 - 3}},
                     colour);
  // The mast rises above the given height: a tower of 96 needs 8 more rows.
  canvas.Line(cx, top, cx, top - height / 12, colour);
  if (lit) {
    const std::uint32_t light = Rgb(255, 200, 110);
    for (int k = 1; k < 5; ++k) {
      // Windows alternate left and right going down. Height 96 puts them 35, 51, 67 and 83 rows
      // below the top; the check stops before one would pass the base.
      const int wy = top + height / 5 + k * height / 6;
      if (wy + 4 > baseY) break;
      const int wx = cx - 1 + ((k & 1) ? -half / 3 : half / 3);
      canvas.FillCircle(wx + 1, wy + 2, 4, light, 40);
      canvas.FillRect(wx, wy, 2, 4, light);
    }
    canvas.FillCircle(cx, top + height / 5 - 9, 5, Rgb(255, 210, 140), 70);
    canvas.FillRect(cx - 1, top + height / 5 - 11, 2, 3, Rgb(255, 230, 170));
  }
}

void Water(Canvas& canvas, int y0, int y1, std::uint32_t top, std::uint32_t bottom, int moonX, std::uint32_t seed) {
  canvas.GradientV(0, y0, canvas.Width(), y1 - y0, top, bottom);
  Random random(seed);
  for (int y = y0 + 1; y < y1; y += 2) {
    // The reflection widens towards the viewer: spread is 6 just below the horizon and 26 at 41
    // rows down, and the longest streaks grow with it.
    const int spread = 6 + (y - y0) / 2;
    for (int k = 0; k < 3; ++k) {
      const int len = random.Range(3, 4 + spread / 2);
      const int x = moonX + random.Range(-spread, spread) - len / 2;
      canvas.BlendRect(x, y, len, 1, Rgb(255, 240, 200), random.Range(60, 150));
    }
    // These dim glints ignore moonX and scatter over the whole width.
    const int x = random.Range(0, canvas.Width());
    canvas.BlendRect(x, y, random.Range(4, 16), 1, Rgb(120, 140, 220), 40);
  }
}

void Reeds(Canvas& canvas, int x0, int x1, int baseY, int count, std::uint32_t colour, std::uint32_t seed) {
  Random random(seed);
  for (int i = 0; i < count; ++i) {
    const int x = random.Range(x0, x1);
    const int h = random.Range(10, 34);
    const int lean = random.Range(-5, 5);
    canvas.Line(x, baseY, x + lean, baseY - h, colour);
    // Either a cattail head or a bent tip. The tip takes one more random number, so changing one
    // branch shifts every later reed.
    if (random.Range(0, 2) == 0) canvas.FillEllipse(x + lean - 1, baseY - h - 1, 3, 7, colour);
    else canvas.Line(x + lean, baseY - h, x + lean + random.Range(-4, 4), baseY - h - 6, colour);
  }
}

void MarshScene(Canvas& canvas, int horizon, int moonX, int moonY, int towerX, std::uint32_t seed) {
  // The star count follows the sky's area: 320 x 150 gives 184.
  NightSky(canvas, 0, 0, canvas.Width(), horizon, Rgb(6, 8, 28), Rgb(54, 50, 110), canvas.Width() * horizon / 260,
           seed);
  Moon(canvas, moonX, moonY, 13);
  Ridge(canvas, horizon - 30, horizon, 10, Rgb(34, 36, 78), seed + 1);
  // The foot goes two rows below the horizon, where the water drawn later covers it.
  Tower(canvas, towerX, horizon + 2, 96, 26, Rgb(16, 16, 40), true);
  Ridge(canvas, horizon - 12, horizon, 6, Rgb(22, 24, 54), seed + 2);
  // Takes the moon's column so that the reflection lies under it.
  Water(canvas, horizon, canvas.Height(), Rgb(36, 38, 88), Rgb(8, 10, 26), moonX, seed + 3);
  Reeds(canvas, 0, canvas.Width(), canvas.Height(), canvas.Width() / 6, Rgb(6, 8, 16), seed + 4);
}

}  // namespace tove_data::screens
