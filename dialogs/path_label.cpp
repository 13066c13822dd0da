#include "dialogs/path_label.h"

#include <QLabel>

namespace dialogs {

void AlignPathLabel(QLabel* label) {
    if (!label) return;
    const bool fits = label->fontMetrics().horizontalAdvance(label->text()) <= label->width();
    label->setAlignment(Qt::AlignVCenter | (fits ? Qt::AlignLeft : Qt::AlignRight));
    // A tool tip would take markup in a folder's name as formatting.
    label->setToolTip(
        QStringLiteral("<p style='white-space:pre'>%1</p>").arg(label->text().toHtmlEscaped()));
}

}  // namespace dialogs
