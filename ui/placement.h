// Where the program's windows go: the main window and the error report
// horizontally centred and a little above the middle of the screen, other
// dialogs centred over their owner, the help viewer beside the window that
// asked for it. Plain arithmetic, so that it can be checked without a screen.
#pragma once

namespace ui {

struct Point {
    int x;
    int y;
};

struct Size {
    int w;
    int h;
};

struct Rect {
    int x;
    int y;
    int w;
    int h;
};

// Returns x = (screenW - winW) / 2 and y = trunc(0.85 * screenH - winH) / 2,
// the inner value of y truncated toward zero, both halvings toward zero.
Point CenterHighPosition(int screenW, int screenH, int winW, int winH);

// Returns the top-left corner that centres a window of size win over owner,
// moved into area where it would stand outside it (the top-left corner wins
// when win is larger than area).
Point CenterOver(const Rect& owner, const Size& win, const Rect& area);

// Returns where a window of size win goes beside asker, gap pixels apart:
// right of it when it fits in area, else left of it; when neither side has
// room for win, the wider side, with the width cut to that room but not
// below minWidth (overlapping asker only then). The top is level with the
// asker's, moved into area.
Rect BesideRect(const Rect& asker, const Size& win, int minWidth, int gap, const Rect& area);

}  // namespace ui
