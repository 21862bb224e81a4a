// The one-line help text under the dungeon view (dungeon and network
// menus) or beside the town menu, rendered once per change.
#pragma once

#include <string>

class CFastPlane;

class CHelpLine {
 public:
  // Wrap width and place of the two layouts.
  static constexpr int kDungeonWidth = 175, kDungeonX = 8, kDungeonY = 193;
  static constexpr int kTownWidth = 160, kTownX = 159, kTownY = 147;

  // picture: the play screen's help-line picture, null while there is no
  // play screen (nothing happens then). A new text is rendered into it
  // (size 12, white, face 1, wrapped at the layout's width); the same text
  // again renders nothing; null or "" empties the text and releases it.
  void set(CFastPlane* picture, const char* text);
  // Copies the picture keyed onto the back plane at the layout's place
  // when it has a size.
  void draw(CFastPlane* picture, CFastPlane* backPlane) const;

  // true: dungeon and network menus; false: the town.
  void setDungeonLayout(bool dungeon) { m_dungeonLayout = dungeon; }
  bool dungeonLayout() const { return m_dungeonLayout; }
  const std::string& text() const { return m_text; }
  int renderCount() const { return m_renders; }

 private:
  std::string m_text;
  bool m_dungeonLayout = false;
  int m_renders = 0;
};
