// A scripted run of a whole program, for tests that start the real program
// headless: selected by $TOVE_TEST_SCRIPT, never by the program itself.
//
// The script is a list of whitespace-separated steps "FRAME:VERB[:ARGS]",
// each carried out right after the FRAME-th present of the run (1 is the
// first picture shown), so the program sees its effect from the next frame
// on. Verbs:
//   key:DIKEY:down|up      a keyboard key by DirectInput key number
//   mouse:X,Y              the mouse moves to (X, Y) in window pixels
//   press:X,Y / release:X,Y   the left button goes down / up at (X, Y)
//   capture:PATH           the picture just presented, as a binary PPM (P6)
//   close                  the window's close box
// Verbs for runs of several programs that talk to each other (their frames
// are not in step, so they meet through files):
//   touch:PATH             creates the file PATH (a sign to the others)
//   wait:PATH              holds the script, not the program: until the
//                          file PATH exists the program runs on (it keeps
//                          serving its peers) and every present it makes
//                          moves the later steps one frame on; after 600 s
//                          of real time the script goes on and says so on
//                          stderr
//   pace:MS                from now on every present takes at least MS real
//                          milliseconds more (0: no more), so that a stretch
//                          of frames gives the peers real time to answer
// The window gets the keyboard focus before the first step.
//
// While a script runs, time is a stepped clock: it moves only when the
// program sleeps (the frame wait), so frame N always happens at the same
// program time and the run is the same on every machine, however loaded.
// The clock is installed as the program starts, at a fixed time, so what
// the program seeds from it (the game's dice) is the same on every run.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

struct ScriptedStep {
  int frame = 0;
  std::string verb;
  std::string args;
};

// Parses a script; false (and the steps read so far) at the first step
// that is not "FRAME:VERB[:ARGS]" with a frame of 1 or more.
bool ParseRunScript(const std::string& script, std::vector<ScriptedStep>* steps);

// Reads $TOVE_TEST_SCRIPT once and, when it is set, installs the stepped
// clock. Called when the display device opens; true while a script runs.
bool BeginScriptedRunFromEnvironment();

// After every present: runs the steps of that present's number. picture is
// what the window shows (XRGB8888 rows), read back only while a script
// asks for captures.
void ScriptedRunAfterPresent(HWND window, int presentNumber);

// The script wants the presented pictures read back.
bool ScriptedRunWantsPictures();
