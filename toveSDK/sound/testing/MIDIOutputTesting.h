// For tests of CMIDIOutput: the process-wide output state (the device
// mode, the first output's MIDI check, "no MIDI found") back to what it was
// before the first output.
#pragma once

void ResetMIDIOutputForTest();
