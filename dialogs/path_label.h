// Long paths in labels: a label keeps its whole path as its text (the text
// is what the dialogs read back), and when the path does not fit, the label
// shows its end, where the file or folder name stands, instead of its start.
#pragma once

class QLabel;

namespace dialogs {

// Aligns label left when its text fits, right when it does not, and puts the
// whole text, as written, in its tool tip.
void AlignPathLabel(QLabel* label);

}  // namespace dialogs
