// The sizes of a caption (a command name shown on its own in the message
// window, 175 x 42 pixels), apart from the screen that draws it so the
// rules of its size and zoom can be checked without a picture.
#pragma once

#include <string>

// Character height of a caption of that Shift-JIS text: 175 / k for k
// characters (counted as UTF-16 units), one less when k x size plus a
// quarter size is wider than 175, at most 24 (twice the text height). An
// empty text has no characters to share the width: 24.
int CaptionCharHeight(const std::string& text);

// Zoom and fade ratio 0..256 of a caption elapsed ms into its wait: the
// caption settles over wait - 100 ms. A wait of 100 ms or less (a network
// host's message can carry any wait) shows it settled at once.
int CaptionZoomRatio(int elapsedMs, int waitMs);
