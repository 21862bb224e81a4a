// One rendered line per face, pinned to the IPA fonts of the Debian 12
// packages (fonts-ipafont 00303) and its FreeType: a change in hinting,
// metrics or the face mapping shows here first. TOVE_TEXT_GOLDEN_PRINT=1
// prints the renderings in the form of TextGolden.h.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/tests/TextGolden.h"

namespace {

std::string Render(int face) {
  CExtendedFont font;
  font.SetFace(face);
  font.SetSize(12);
  font.SetColor(RGB(255, 255, 255));
  font.SetBackColor(RGB(0, 0, 0));
  font.SetText("Ag表ソ");
  CDIB32 picture;
  font.DrawToDIB(&picture);
  int w = 0, h = 0;
  picture.GetSize(&w, &h);
  std::string rows;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) rows += (picture.GetDIB32BasePtr()->GetRow(y)[x] & 0xFFFFFF) ? '#' : '.';
    rows += '\n';
  }
  return rows;
}

TEST(TextGolden, OneLinePerFace) {
  for (int face = 0; face < 4; ++face) {
    const std::string got = Render(face);
    if (std::getenv("TOVE_TEXT_GOLDEN_PRINT") != nullptr) std::cout << "face " << face << "\n" << got;
    EXPECT_EQ(got, kTextGolden[face]) << "face " << face << " rendered:\n" << got;
  }
}

}  // namespace
