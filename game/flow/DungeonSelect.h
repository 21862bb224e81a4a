// CDungeonSelect: the game's one menu widget. A translucent window of text
// items stacked vertically over up to ten pages, with a pulsing cursor bar,
// a help text per item, mouse and key input and a result value. Every live
// window is drawn each frame in creation order; only the newest takes input.
//
// An owner builds a window, adds items, sets the position and options,
// lays it out, activates it, and polls it once a frame (after updateAll)
// until isFinished() (or, with keepOpen, state == 3); then it reads result
// and deletes the window or reopens it.
#pragma once

#include <string>
#include <vector>

#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/FastPlane.h"

class IDungeonHost;

class CDungeonSelect {
 public:
  static constexpr int kPages = 10;
  enum State { Choosing = 0, TurningBack = 1, TurningForward = 2, Decided = 3, NotLaidOut = 99 };
  // Item flags.
  static constexpr int kGrey = 1;         // drawn grey
  static constexpr int kNotChoosable = 2;
  // Cursor values of the page marks.
  static constexpr int kPreviousMark = -2, kNextMark = -3;

  // openTime: opening and closing time in ms (3 for every window of the
  // game). host: the main object (the registered host when null). Takes ten
  // click-zone groups and joins the live list; starts inactive.
  explicit CDungeonSelect(int openTime, IDungeonHost* host = nullptr);
  virtual ~CDungeonSelect();
  CDungeonSelect(const CDungeonSelect&) = delete;
  CDungeonSelect& operator=(const CDungeonSelect&) = delete;

  void insertItem(int page, const std::string& label, const std::string& help, int value, bool choosable, bool bright);
  void addItem(int page, const std::string& label, const std::string& help, int value, bool enabled);
  void addLabelFlags(int page, const std::string& label, int value, bool choosable, bool bright);
  void addLabel(int page, const std::string& label, int value, bool enabled);
  // Empties the pages, releases the pictures and resets the zone groups.
  void clear();
  // Measures and renders the pages, adds the page headers. A window
  // without items is decided at once with cancelValue as its result.
  void layout();
  void resetCursor();
  bool reopen();
  // Sets the position and the cancel options, lays out and activates.
  void open(int x, int y, bool cancellable, int cancelValue);
  int firstChoosable(int page) const;
  void getPageSize(int page, int& width, int& height) const;
  int getItemCount(int page) const;
  // A decision was taken and the closing has ended.
  bool isFinished() const;

  // The per-frame step and drawing of one window.
  virtual void update(IDungeonHost* main, bool isTop);
  // update on every live window in creation order, isTop for the newest.
  static void updateAll(IDungeonHost* main);
  static const std::vector<CDungeonSelect*>& liveList();

  // --- members (owners set the options directly) ---
  int x = 0, y = 0;
  int page = 0;
  int cursor = -1;  // item index, -1 none, -2 / -3 the page marks
  bool centred = true;
  bool keepOpen = false;  // after a decision stay shown in state 3
  int state = NotLaidOut;
  int zoneGroups[kPages] = {};
  bool shiftHeld = false;  // button 11 held in the last input frame
  int minWidth = 0;
  bool alwaysHeader = false;   // page header also with one page
  bool greyFocusable = false;  // unchoosable items still take the cursor
  int tintRed = 63, tintGreen = 1, tintBlue = 190;
  int result = 0;
  int inputDelay = 0;  // input frames before decide and cancel count
  bool cancellable = false;
  int cancelValue = -1;
  bool showHelp = true;
  bool active = false;
  int clock = 0;      // ms
  int clockStep = 0;  // +1 opening or shown, -1 closing, 0 held
  int openTime;
  int markWidth = 0, markHeight = 0;
  CFastPlane labelPlanes[kPages];
  CFastPlane windowPlanes[kPages];
  CExtendedFont font;
  std::vector<std::string> labels[kPages];
  std::vector<std::string> helps[kPages];
  std::vector<int> values[kPages];
  std::vector<int> heights[kPages];
  std::vector<int> flags[kPages];

 private:
  void allocZoneGroups();
  void freeZoneGroups();
  void resetZoneGroups();
  void sampleShift();
  int pageCount() const;
  void registerZones(int page);
  void drawCursorBar(CFastPlane* back);
  void takeInput(IDungeonHost* host);

  IDungeonHost* m_host;
  bool m_header = false;  // the pages carry a header item
};
