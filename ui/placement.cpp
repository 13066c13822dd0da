#include "ui/placement.h"

namespace ui {

Point CenterHighPosition(int screenW, int screenH, int winW, int winH) {
    int inner = static_cast<int>(0.85 * static_cast<double>(screenH) - static_cast<double>(winH));
    return {(screenW - winW) / 2, inner / 2};
}

}  // namespace ui
