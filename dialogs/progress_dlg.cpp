/*
 * Shows how far a folder copy has come, as file names, a percentage and a bar. Step and Advance
 * both get their percentage from the meter and end in ShowPercent, which repaints before
 * returning. The bar exists only once OnInitDialog has run; until then ShowPercent leaves it out.
 */
#include "dialogs/progress_dlg.h"

#include <QLabel>
#include <QLayout>
#include <optional>

#include "dialogs/path_label.h"
#include "dialogs/progress_bar_pane.h"
#include "ui/resource_ids.h"

namespace dialogs {

CProgressDlg::CProgressDlg(QWidget* parent, uint64_t total, uint64_t& runningTotal)
    : ui::CDialog(ids::kDlgProgress, parent), m_meter(total, runningTotal) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

CProgressDlg::~CProgressDlg() = default;

bool CProgressDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    if (QWidget* frame = GetDlgItem(ids::kIdProgressFrame))
        m_pBar = new CProgressBarPane(frame);  // owned by the frame
    ShowPercent(0.0f);
    return true;
}

void CProgressDlg::ShowPercent(float percent) {
    if (m_pBar) m_pBar->SetPercent(percent);
    // The cast cuts the fraction off, so 99.9 reads 99% while the bar gets the full value.
    SetDlgItemText(ids::kIdProgressPercent, QStringLiteral("%1%").arg(static_cast<int>(percent)));
    // Nothing else paints while the copy runs.
    if (layout()) layout()->activate();
    repaint();
}

void CProgressDlg::Step(const std::string& source, const std::string& target, uint64_t size) {
    const std::optional<float> percent = m_meter.Step(size);
    if (!percent) return;
    SetDlgItemText(ids::kIdProgressSource, QString::fromStdString(source));
    SetDlgItemText(ids::kIdProgressTarget, QString::fromStdString(target));
    // The labels need their new widths first, since AlignPathLabel compares each text with its
    // label's width.
    if (layout()) layout()->activate();
    for (int id : {ids::kIdProgressSource, ids::kIdProgressTarget})
        AlignPathLabel(qobject_cast<QLabel*>(GetDlgItem(id)));
    ShowPercent(*percent);
}

void CProgressDlg::Advance(uint64_t bytesDone) { ShowPercent(m_meter.Within(bytesDone)); }

}  // namespace dialogs
