// The dialog of the database error report (template 4001): the text beside
// an exclamation icon, the dialog as tall as the wrapped text needs, OK, and a
// Help button into the error help file at the topic whose number is the error
// code.
#pragma once

#include <string>

#include "ui/dialog.h"

namespace app {

class CDbErrorDlg : public ui::CDialog {
  public:
    explicit CDbErrorDlg(QWidget* parent = nullptr);
    ~CDbErrorDlg() override;

    int m_nErrorCode = 0;            // the code shown; also the help topic
    std::string m_strMessage;        // the text shown
    std::string m_strErrorHelpFile;  // set when the dialog opens

  protected:
    bool OnInitDialog() override;

  private:
    void OnErrorHelp();
};

// Returns the error help file: %MSHELP_TOOLS% + "/zan.hlp", or "zan.hlp" when it cannot be
// expanded.
std::string ErrorHelpFile();

}  // namespace app
