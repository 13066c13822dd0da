#include "dialogs/path_label.h"

#include <QLabel>

namespace dialogs {

void AlignPathLabel(QLabel* label) {
    if (!label) return;
    const bool fits = label->fontMetrics().horizontalAdvance(label->text()) <= label->width();
    label->setAlignment(Qt::AlignVCenter | (fits ? Qt::AlignLeft : Qt::AlignRight));
    label->setToolTip(label->text());
}

}  // namespace dialogs
