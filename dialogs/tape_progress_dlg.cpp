/*
 * Shows which file of a tape restore is being read and how many of its bytes are done. NextFile
 * raises the caller's counter through a reference, so numbering goes on from the value it already
 * holds, and Advance then rewrites only the byte line.
 */
#include "dialogs/tape_progress_dlg.h"

#include <QLayout>
#include <iterator>

#include "ui/message_box.h"
#include "ui/resource_ids.h"

namespace dialogs {

QString ByteSizeText(uint64_t size) {
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (size < 1024) return QStringLiteral("%1 B").arg(size);
    double value = static_cast<double>(size) / 1024.0;
    size_t unit = 0;
    // Stops at the last unit, so the index stays inside the table and larger sizes just give a
    // bigger TiB number. For example, 13107200 bytes become 12800 KiB, then 12.5 MiB.
    while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(kUnits[unit]));
}

CTapeProgressDlg::CTapeProgressDlg(QWidget* parent, uint32_t& fileCounter)
    : ui::CDialog(ids::kDlgTapeProgress, parent), m_nFileCounter(fileCounter) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

CTapeProgressDlg::~CTapeProgressDlg() = default;

void CTapeProgressDlg::Refresh() {
    // Nothing else paints while the restore runs.
    if (layout()) layout()->activate();
    repaint();
}

void CTapeProgressDlg::NextFile() {
    ++m_nFileCounter;
    SetDlgItemText(ids::kIdTapeFileCounter, QString::number(m_nFileCounter));
    // The new file has not started: nothing of it is restored yet, and the line says so.
    SetDlgItemText(ids::kIdTapeFileBytes, ByteSizeText(0));
    Refresh();
}

void CTapeProgressDlg::Advance(uint64_t bytesDone, uint64_t fileSize) {
    SetDlgItemText(ids::kIdTapeFileBytes,
                   ui::FormatMessage(ids::kStrBytesOfFile, {ByteSizeText(bytesDone).toStdString(),
                                                            ByteSizeText(fileSize).toStdString()}));
    Refresh();
}

}  // namespace dialogs
