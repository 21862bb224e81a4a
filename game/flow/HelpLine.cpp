/*
 * Remembers the last text shown, so that the costly rendering into the caller's picture happens in
 * set, while draw only copies the finished picture.
 */
#include "game/flow/HelpLine.h"

#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/FastPlane.h"

void CHelpLine::set(CFastPlane* picture, const char* text) {
  if (picture == nullptr) return;
  if (text != nullptr && text[0] != '\0') {
    if (m_text == text) return;
    m_text = text;
    CExtendedFont font;
    font.SetSize(12);
    font.SetColor(0xFFFFFF);
    font.SetFace(1);
    font.SetText(m_text);
    font.DrawToPlane(picture, 0, m_dungeonLayout ? kDungeonWidth : kTownWidth);
    ++m_renders;
  } else if (!m_text.empty()) {
    // Forgetting the text lets the same line, set again later, differ from m_text and be rendered
    // anew into the released picture.
    m_text.clear();
    picture->Release();
  }
}

void CHelpLine::draw(CFastPlane* picture, CFastPlane* backPlane) const {
  if (picture == nullptr || backPlane == nullptr) return;
  int w = 0, h = 0;
  picture->GetSize(w, h);
  if (w <= 0 || h <= 0) return;
  if (m_dungeonLayout) {
    backPlane->CopyKeyed(picture, kDungeonX, kDungeonY);
  } else {
    backPlane->CopyKeyed(picture, kTownX, kTownY);
  }
}
