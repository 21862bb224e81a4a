// The settings the game starts with: filled from systemdata.dat and the
// start-up dialog, copied once into the main object when the game starts.
#pragma once

#include "game/save/SystemData.h"

struct StartupSettings {
  int speed = 0;        // 0 60 frames per second, 1 30, 2 15; never stored
  int displayMode = 0;  // 0 320x240 window, 1 640x480 window, 2 full screen; never stored
  int soundMode = 0;    // 0 streamed MP3, 1 MIDI, 2 none
  bool mouseInput = false;
  SystemData progress;  // the counters and quest-clear masks
};

// The program's one set, all zero when the program loads.
extern StartupSettings g_startupSettings;

// Speed 0, then the counters, masks, sound and input mode from
// systemdata.dat (a missing or short file leaves the defaults).
void ReadStartupSettings(StartupSettings& settings);
