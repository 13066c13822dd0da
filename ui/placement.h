// Where the program's centred windows go: horizontally centred and a little
// above the middle of the screen.
#pragma once

namespace ui {

struct Point {
    int x;
    int y;
};

// Returns x = (screenW - winW) / 2 and y = trunc(0.85 * screenH - winH) / 2,
// the inner value of y truncated toward zero, both halvings toward zero.
Point CenterHighPosition(int screenW, int screenH, int winW, int winH);

}  // namespace ui
