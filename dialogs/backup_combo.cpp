#include "dialogs/backup_combo.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <algorithm>
#include <functional>
#include <vector>

#include "media/backup_date.h"

namespace dialogs {
namespace {

// The dates of a list's lines from 1 on, read once when each line is added,
// so that filling a list of n lines reads n dates and places each line by a
// binary search. A change of the lines made other than through AddDateSorted
// (a line deleted or added directly, the list cleared) makes the dates be read
// again from the lines at the next AddDateSorted.
class LineDates : public QObject {
  public:
    explicit LineDates(QComboBox* box) : QObject(box), m_pBox(box) { Watch(); }
    // Returns the dates kept beside box, made on first use.
    static LineDates* Of(QComboBox* box) {
        for (QObject* child : box->children())
            if (auto* dates = dynamic_cast<LineDates*>(child)) return dates;
        return new LineDates(box);  // owned by box
    }

    // Returns the line a line of key goes above by the rule of AddDateSorted,
    // or the number of lines when it goes last.
    int PlaceOf(const media::BackupDateKey& key) {
        Sync();
        const auto older = [&](const media::BackupDateKey& line) { return line < key; };
        auto first = m_bSorted ? std::partition_point(m_arrKeys.begin(), m_arrKeys.end(),
                                                      [&](const auto& k) { return !older(k); })
                               : std::find_if(m_arrKeys.begin(), m_arrKeys.end(), older);
        // Line 0 has no date kept: the dates start at line 1.
        return first == m_arrKeys.end() ? m_pBox->count()
                                        : 1 + static_cast<int>(first - m_arrKeys.begin());
    }
    // Inserts text at line place through combo; returns its index or kCbErr.
    int Insert(ui::CComboBox& combo, int place, const QString& text,
               const media::BackupDateKey& key) {
        m_bOwnChange = true;
        const int at =
            place < combo.GetCount() ? combo.InsertString(place, text) : combo.AddString(text);
        m_bOwnChange = false;
        if (at >= 1 && !m_bStale) m_arrKeys.insert(m_arrKeys.begin() + (at - 1), key);
        return at;
    }

  private:
    // Follows the control's model: what changes it but Insert makes the
    // dates kept stale.
    void Watch() {
        m_pModel = m_pBox->model();
        m_bStale = true;
        const auto stale = [this] {
            if (!m_bOwnChange) m_bStale = true;
        };
        using Model = QAbstractItemModel;
        connect(m_pModel, &Model::rowsInserted, this, stale);
        connect(m_pModel, &Model::rowsRemoved, this, stale);
        connect(m_pModel, &Model::rowsMoved, this, stale);
        connect(m_pModel, &Model::dataChanged, this, stale);
        connect(m_pModel, &Model::modelReset, this, stale);
        connect(m_pModel, &Model::layoutChanged, this, stale);
    }
    // Reads the dates of the lines again when they are stale.
    void Sync() {
        if (m_pBox->model() != m_pModel) {
            disconnect(m_pModel, nullptr, this, nullptr);
            Watch();
        }
        if (!m_bStale) return;
        m_arrKeys.clear();
        for (int i = 1; i < m_pBox->count(); ++i)
            m_arrKeys.push_back(media::BackupDateKeyOf(m_pBox->itemText(i).toStdString()));
        // Lines added by AddDateSorted stand newest first; others may not.
        m_bSorted = std::is_sorted(m_arrKeys.begin(), m_arrKeys.end(), std::greater<>());
        m_bStale = false;
    }

    QComboBox* m_pBox;
    QAbstractItemModel* m_pModel = nullptr;
    std::vector<media::BackupDateKey> m_arrKeys;
    bool m_bSorted = true;
    bool m_bStale = true;
    bool m_bOwnChange = false;
};

}  // namespace

int CBackupCombo::AddDateSorted(const QString& text) {
    QComboBox* box = Control();
    if (box == nullptr) return ui::kCbErr;
    if (m_pDates.isNull() || m_pDates->parent() != box) m_pDates = LineDates::Of(box);
    auto* dates = static_cast<LineDates*>(m_pDates.data());
    const media::BackupDateKey key = media::BackupDateKeyOf(text.toStdString());
    return dates->Insert(*this, dates->PlaceOf(key), text, key);
}

int CBackupCombo::CompareDates(const QString& a, const QString& b) {
    return media::CompareBackupDates(a.toStdString(), b.toStdString());
}

}  // namespace dialogs
