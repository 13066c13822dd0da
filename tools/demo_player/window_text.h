// What a window says, for the player's console: its visible texts in reading order.
#pragma once

#include <string>

class QWidget;

namespace demo {

// Returns the texts of window's visible labels, edit fields and message-box
// text on one line, separated by " | ", with line breaks as spaces.
std::string WindowText(QWidget* window);

}  // namespace demo
