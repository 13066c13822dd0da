// A dialog over fixture template 900 whose handlers record what reached them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace uitest {

// Lets a test supply the dialog's behaviour through function members, set before the dialog is
// run, and afterwards read from log which handlers ran and in what order.
class FixtureDlg : public ui::CDialog {
  public:
    explicit FixtureDlg(QWidget* parent = nullptr, int templateId = 900)
        : CDialog(templateId, parent) {
        // Static storage keeps the entries valid after the constructor returns. Radio button 12
        // has no entry, and the radio test relies on that.
        static constexpr ui::NotifyEntry<FixtureDlg> kTable[] = {
            {ui::Notify::kClicked, 20, &FixtureDlg::OnAction},
            {ui::Notify::kClicked, 101, &FixtureDlg::OnHelp},
            {ui::Notify::kClicked, 10, &FixtureDlg::OnRadio},
            {ui::Notify::kClicked, 11, &FixtureDlg::OnRadio},
            {ui::Notify::kSelChange, 15, &FixtureDlg::OnListChange},
            {ui::Notify::kTextChange, 14, &FixtureDlg::OnEditChange},
            {ui::Notify::kEditChange, 16, &FixtureDlg::OnDropDownEdit},
        };
        SetNotifyTable<FixtureDlg>(kTable);
    }

    std::vector<std::string> log;
    std::function<void(FixtureDlg&)> init;             // runs inside OnInitDialog
    bool initResult = true;                            // what OnInitDialog returns
    std::function<void(ui::CDataExchange&)> exchange;  // the dialog's data exchange

  protected:
    bool OnInitDialog() override {
        log.push_back("init");
        CDialog::OnInitDialog();
        // Runs after the base class has done its part, so a test's changes come last; it may even
        // end the dialog.
        if (init) init(*this);
        return initResult;
    }
    void DoDataExchange(ui::CDataExchange& dx) override {
        // Calling an empty std::function would throw, and many tests set none.
        if (exchange) exchange(dx);
    }
    void OnOK() override {
        // Logged before the base class decides, so an OK that is then refused is recorded as well.
        log.push_back("ok");
        CDialog::OnOK();
    }
    void OnTimer(unsigned id) override {
        log.push_back("timer " + std::to_string(id));
        // Timer 2 is reserved for ending the dialog, with result 50.
        if (id == 2) EndDialog(50);
    }

  private:
    void OnAction() { log.push_back("action"); }
    void OnHelp() { log.push_back("help"); }
    void OnRadio() { log.push_back("radio"); }
    void OnListChange() { log.push_back("list"); }
    void OnEditChange() { log.push_back("edit"); }
    void OnDropDownEdit() { log.push_back("drop"); }
};

}  // namespace uitest
