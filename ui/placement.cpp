/*
 * Computes where windows go: CenterOver and BesideRect pass their coordinates through Into to keep
 * the window inside a given area, while CenterHighPosition applies no such limit.
 */
#include "ui/placement.h"

#include <algorithm>

namespace ui {

namespace {

// Returns start moved so that [start, start + length) lies in [low, low + room),
// low when length exceeds room.
int Into(int start, int length, int low, int room) {
    return std::max(low, std::min(start, low + room - length));
}

}  // namespace

Point CenterHighPosition(int screenW, int screenH, int winW, int winH) {
    // A window taller than 85% of the screen gets a negative y: heights 1000 and 900 give -50,
    // then -25.
    int inner = static_cast<int>(0.85 * static_cast<double>(screenH) - static_cast<double>(winH));
    return {(screenW - winW) / 2, inner / 2};
}

Point CenterOver(const Rect& owner, const Size& win, const Rect& area) {
    const int x = owner.x + (owner.w - win.w) / 2;
    const int y = owner.y + (owner.h - win.h) / 2;
    return {Into(x, win.w, area.x, area.w), Into(y, win.h, area.y, area.h)};
}

Rect BesideRect(const Rect& asker, const Size& win, int minWidth, int gap, const Rect& area) {
    const int rightRoom = area.x + area.w - (asker.x + asker.w + gap);
    const int leftRoom = asker.x - gap - area.x;
    const int top = Into(asker.y, win.h, area.y, area.h);
    if (win.w <= rightRoom) return {asker.x + asker.w + gap, top, win.w, win.h};
    if (win.w <= leftRoom) return {asker.x - gap - win.w, top, win.w, win.h};

    const bool right = rightRoom >= leftRoom;
    // With 290 pixels free and a minWidth of 350, a window 500 wide becomes 350 wide; Into then
    // moves it 60 pixels back towards the asker.
    const int width = std::min(win.w, std::max(minWidth, right ? rightRoom : leftRoom));
    const int x = right ? asker.x + asker.w + gap : asker.x - gap - width;
    return {Into(x, width, area.x, area.w), top, width, win.h};
}

}  // namespace ui
