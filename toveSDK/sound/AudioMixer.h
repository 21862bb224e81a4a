// Volumes of four mixer lines relative to what they were when the game
// started, put back when the mixer goes. The lines are gains of our own
// mixer (the system's mixer is never touched): 0 the speakers (master),
// 1 wave output (every sound buffer), 2 the synthesizer (MIDI), 3 CD audio.
// The game fades and mutes MIDI music through line 2.
#pragma once

#include "platform/core/wintypes.h"

using MMRESULT_MIXER = UINT;

class CAudioMixer {
 public:
  CAudioMixer();
  virtual ~CAudioMixer();
  CAudioMixer(const CAudioMixer&) = delete;
  CAudioMixer& operator=(const CAudioMixer&) = delete;

  // factor times the saved volume, keeping the saved balance shifted by
  // balanceOffset (-32767 silences the first channel, +32768 the second).
  // 0, or -1 when the line cannot be selected.
  int SetVolume(int line, double factor, int balanceOffset);

  // 0 open; 1 a previous close failed; 2 no mixer; 3 it would not open;
  // 4 its lines could not be read.
  int Open();
  // Restores every found line; 0, or 1 when the close failed.
  int Close();

  bool IsLineFound(int line) const { return line >= 0 && line < 4 && m_lineFound[line]; }
  void GetSavedVolume(int line, DWORD* left, DWORD* right) const;

 private:
  int FindLines();
  int SelectLine(int line);
  int SetLevel(int line, unsigned level, int balance);
  int RestoreLine(int line);
  int WriteDetails(int line);
  void ReportError(MMRESULT_MIXER result, const char* text);

  bool m_lineFound[4] = {false, false, false, false};
  DWORD m_savedLeft[4] = {0, 0, 0, 0};
  DWORD m_savedRight[4] = {0, 0, 0, 0};
  bool m_open = false;
  int m_channels[4] = {2, 2, 2, 2};
  DWORD m_controlValues[2] = {0, 0};
};
