// The five mouse cursors. The game takes each cursor's colour key from its
// top-right pixel (width - 1, 0) and draws it with the hot spot at (0, 0):
// so every cursor has the key colour in that corner, and the pointer's tip
// is pixel (0, 0). Cursor 0 points; 1 to 4 are the walking zones' forward,
// back, turn left and turn right (the character sheet uses 3 and 4 for the
// previous and next character).
#include <string>
#include <vector>

#include "tools/tovedata/Canvas.h"
#include "tools/tovedata/ScreensArt.h"

namespace tove_data {

namespace {

using namespace screens;

// Fills the polygon as a shape: a one-pixel dark rim, a gold face graded
// from the light edge. Everything else stays the key colour.
Canvas Shape(int w, int h, const std::vector<Point>& outline) {
  Canvas mask(w, h, 0);
  mask.FillPolygon(outline, 0xFFFFFF);
  Canvas c(w, h, kMagentaKey);
  auto inside = [&](int x, int y) { return mask.Get(x, y) != 0; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!inside(x, y)) continue;
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || !inside(x - 1, y) || !inside(x + 1, y) ||
                        !inside(x, y - 1) || !inside(x, y + 1);
      c.Set(x, y, edge ? kInk : Mix(kGoldLight, kGold, (x + y) * 255 / (w + h)));
    }
  return c;
}

// A block arrow in a 20 x 20 box pointing up; turned by quarter turns.
std::vector<Point> BlockArrow(int quarterTurns) {
  std::vector<Point> up = {{10, 0}, {20, 10}, {14, 10}, {14, 20}, {6, 20}, {6, 10}, {0, 10}};
  for (Point& p : up)
    for (int i = 0; i < quarterTurns; ++i) p = {20 - p.y, p.x};  // clockwise
  return up;
}

}  // namespace

TOVE_DATA_MAKER(MakeCursors, 200) {
  // The pointer: tip at (0, 0), in a 16 x 22 picture.
  Canvas pointer = Shape(16, 22, {{0, 0}, {14, 14}, {9, 14}, {12, 20}, {8, 22}, {5, 15}, {0, 19}});
  pointer.Set(0, 0, kInk);
  pointer.Save(out, "data/etc/cursor.bmp");
  const char* const names[] = {"data/etc/cursor1.bmp", "data/etc/cursor2.bmp", "data/etc/cursor3.bmp",
                               "data/etc/cursor4.bmp"};
  const int turns[] = {0, 2, 3, 1};  // forward (up), back (down), left, right
  for (int i = 0; i < 4; ++i) Shape(20, 20, BlockArrow(turns[i])).Save(out, names[i]);
}

}  // namespace tove_data
