// For tests of CMIDIOutput: the process-wide output state (the device
// mode, the first output's MIDI check, "no MIDI found") back to what it was
// before the first output.
#pragma once

void ResetMIDIOutputForTest();

// Makes the next set-up of DirectMusic fail (true), so that mode 3 falls
// back to the MCI sequencer; false (and ResetMIDIOutputForTest) undoes it.
void SetDirectMusicFailureForTest(bool fail);
