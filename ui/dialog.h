// The dialog base: a QDialog built from numbered template N of the installed
// resource module, with its controls found by number and their notifications
// bound to handlers through one table per dialog class. A dialog that does not
// place itself in OnInitDialog opens centred over its owner, and when the
// framework sets the focus, an edit box that gets it has its text selected.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "ui/combo_box.h"
#include "ui/data_exchange.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

class QTimer;

namespace ui {

// The notifications a table can bind.
enum class Notify {
    kClicked,     // a button was clicked (also a command sent with SendCommand)
    kSelChange,   // the user chose another entry of a list
    kTextChange,  // the text of an edit field changed, by the user or the program
    kEditChange,  // the user changed the edit text of a combo box
    kDblClick,    // the user double-clicked (or pressed Enter on) an entry of a list
};

class CDialog;

// One line of a dialog class's notification table.
template <class D>
struct NotifyEntry {
    Notify code;
    int id;
    void (D::*handler)();
};

class CDialog : public QDialog, public Window {
    Q_OBJECT
  public:
    explicit CDialog(int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    // Returns the template number.
    int TemplateId() const { return m_nTemplateId; }
    // Builds, initialises and runs the dialog modally; returns EndDialog's result, -1 when the
    // template cannot be loaded.
    int DoModal();
    // Builds, initialises and shows the dialog modelessly; returns false when the template cannot
    // be loaded.
    bool Create();
    // Ends the dialog; a modal run returns result.
    void EndDialog(int result);
    // Grows the dialog to the height its wrapped texts need at its width (never shrinks it).
    void FitHeightToContents();
    // Centres the dialog over owner, by default its parent's window, else the main window,
    // else the screen, kept inside the screen's work area.
    void CenterWindow(QWidget* owner = nullptr);
    // Paints the dialog now, before a long call that keeps the event loop from running; returns
    // false when it is not shown or the window system did not show it in time.
    bool UpdateWindow();

    // Returns control id, or null.
    QWidget* GetDlgItem(int id) const;
    // Sets a check box or radio button: 0 unchecked, 1 checked, 2 indeterminate (other radios stay
    // as they are).
    void CheckDlgButton(int id, int check);
    // Returns 0, 1 or 2 for the check state of button id (0 when it is not a button).
    int IsDlgButtonChecked(int id) const;
    // Checks radio check and unchecks the others from first to last.
    void CheckRadioButton(int first, int last, int check);
    // Enables or disables control id.
    void EnableDlgItem(int id, bool enable);
    // Returns true when control id exists and is enabled.
    bool IsDlgItemEnabled(int id) const;
    // Shows or hides control id.
    void ShowDlgItem(int id, bool show);
    // Sets the text of control id.
    void SetDlgItemText(int id, const QString& text);
    // Returns the text of control id ("" when absent).
    QString GetDlgItemText(int id) const;
    // Limits edit control id to n characters typed.
    void LimitText(int id, int n);
    // Returns the combo-box operations of control id (invalid when it is no combo box).
    CComboBox Combo(int id) const;
    // Sends command id as a click of its control would; returns true when something handled it.
    bool SendCommand(int id);

    // Starts one-shot timer id after ms milliseconds (restarting it when running); returns id.
    unsigned SetTimer(unsigned id, int ms);
    // Stops timer id; returns false when it was not running.
    bool KillTimer(unsigned id);

    // Reads the controls into the members (save) or shows the members; returns false when a
    // validation failed.
    bool UpdateData(bool save = true);

    // QDialog's accept and reject come here from Enter, Escape and the window's close.
    void accept() override;
    void reject() override;

  protected:
    // Called once the controls exist, before the dialog shows; the base shows the
    // members in the controls. Returns true to let the framework set the focus.
    virtual bool OnInitDialog();
    // OK (control 1) clicked; the base reads the controls and ends the dialog with 1 unless that
    // fails.
    virtual void OnOK();
    // Lists the member-control pairs of the dialog; the base has none.
    virtual void DoDataExchange(CDataExchange& /*dx*/) {}
    // Cancel (control 2) clicked or Escape; the base ends the dialog with 2.
    virtual void OnCancel() { EndDialog(ids::kIdCancel); }
    // The window's close box; the base sends the Cancel command.
    virtual void OnClose() { SendCommand(ids::kIdCancel); }
    // One-shot timer id fired.
    virtual void OnTimer(unsigned /*id*/) {}

    // Binds the handlers of the table to this dialog; a class calls it once in its constructor.
    template <class D>
    void SetNotifyTable(std::span<const NotifyEntry<D>> table) {
        D* self = static_cast<D*>(this);
        for (const auto& entry : table)
            m_bindings.push_back(
                {entry.code, entry.id, [self, h = entry.handler] { (self->*h)(); }});
    }

    void closeEvent(QCloseEvent* event) override;

  private:
    struct Binding {
        Notify code;
        int id;
        std::function<void()> handler;
    };

    bool Build();
    // Places the dialog when OnInitDialog did not, and sets the focus when asked to.
    void PrepareToShow(bool setFocus);
    void SetInitialFocus();
    void WireControl(int id, QWidget* control);
    bool Dispatch(Notify code, int id);

    int m_nTemplateId;
    bool m_bBuilt = false;
    bool m_bEnded = false;  // EndDialog ran before the modal loop started
    bool m_bInModal = false;
    std::vector<Binding> m_bindings;
    std::map<int, QPointer<QWidget>> m_controls;
    std::map<unsigned, QTimer*> m_timers;  // children of this dialog
};

// Returns the dialog behind a ui::Window, or null.
QWidget* AsWidget(Window* window);

}  // namespace ui
