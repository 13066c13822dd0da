#include "dialogs/backup_combo.h"

#include "media/backup_date.h"

namespace dialogs {

int CBackupCombo::AddDateSorted(const QString& text) {
    const int count = GetCount();
    for (int i = 1; i < count; ++i) {
        if (CompareDates(text, GetLBText(i).value_or(QString())) == 1) return InsertString(i, text);
    }
    return AddString(text);
}

int CBackupCombo::CompareDates(const QString& a, const QString& b) {
    return media::CompareBackupDates(a.toStdString(), b.toStdString());
}

}  // namespace dialogs
