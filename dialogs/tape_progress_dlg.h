// The progress window of a restore from tape (template 116, modeless): the
// run-wide number of the file being read and how much of it is restored.
// Updated directly from the restore loop, so every change is painted at once.
#pragma once

#include <cstdint>

#include "ui/dialog.h"

namespace dialogs {

class CTapeProgressDlg : public ui::CDialog {
    Q_OBJECT
  public:
    // Counts in fileCounter, the run-wide tape file counter; Create shows it.
    CTapeProgressDlg(QWidget* parent, uint32_t& fileCounter);
    ~CTapeProgressDlg() override;

    // Adds 1 to the file counter and shows it.
    void NextFile();
    // Shows bytesDone of fileSize bytes of the current file restored.
    void Advance(uint64_t bytesDone, uint64_t fileSize);

  protected:
    // The restore cannot be stopped: Escape and the close box do nothing.
    void OnCancel() override {}

  private:
    void Refresh();

    uint32_t& m_nFileCounter;
};

// Returns size in bytes as a short text with a binary unit ("512 B", "12.5 MiB").
QString ByteSizeText(uint64_t size);

}  // namespace dialogs
