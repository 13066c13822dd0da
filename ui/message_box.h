// Message boxes by string number, captioned with the application title.
#pragma once

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace ui {

// Shows text modally over owner (the active window when null) with a type of
// 0, 36, 48 or 64 (any icon bits 16/32/48/64 plus buttons 0 OK, 1 OK/Cancel,
// 3 Yes/No/Cancel, 4 Yes/No); returns 1 OK, 2 Cancel, 6 Yes or 7 No.
int MessageBox(QWidget* owner, const QString& text, unsigned type);
// Shows string id of the resource module, its marks filled with insertions; returns the answer.
int ShowMessage(QWidget* owner, unsigned id, unsigned type,
                const std::vector<std::string>& insertions = {});
// Returns string id with its marks filled with insertions ("" when the string is absent).
QString FormatMessage(unsigned id, const std::vector<std::string>& insertions = {});

}  // namespace ui
