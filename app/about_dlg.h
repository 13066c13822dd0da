// The About box (template 100), opened from the main window's window menu.
#pragma once

#include "ui/dialog.h"
#include "ui/resource_ids.h"

namespace app {

class CAboutDlg : public ui::CDialog {
    Q_OBJECT
  public:
    // Builds on template 100 over parent.
    explicit CAboutDlg(QWidget* parent = nullptr) : CDialog(ids::kDlgAbout, parent) {}
};

}  // namespace app
