// The date-ordered backup list of the selection dialogs (control 168): line 0
// stands for the newest backup, lines 1 onward hold backup descriptions or
// tape dates, newest first. The list never sorts itself; AddDateSorted does.
#pragma once

#include <QPointer>
#include <QString>

#include "ui/combo_box.h"

namespace dialogs {

class CBackupCombo : public ui::CComboBox {
  public:
    explicit CBackupCombo(QComboBox* box = nullptr) : ui::CComboBox(box) {}

    // Inserts text above the first line from 1 on that is older (line 0 is never
    // compared; equal dates go below); returns the index it now stands at, or
    // ui::kCbErr without a control.
    int AddDateSorted(const QString& text);
    // Returns 1 when a is newer than b, -1 when older, 0 when their dates are equal.
    static int CompareDates(const QString& a, const QString& b);

  private:
    // The dates of the lines, read once each and kept beside the control (a
    // child of it, shared by every wrapper of the same control).
    QPointer<QObject> m_pDates;
};

}  // namespace dialogs
