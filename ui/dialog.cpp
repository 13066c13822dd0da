#include "ui/dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "ui/application.h"
#include "ui/placement.h"
#include "ui/resource_ids.h"
#include "ui/resource_module.h"
#include "ui/template_loader.h"

namespace ui {

namespace {

const char kCtlIdProperty[] = "ctlId";

// Control numbers of the standard buttons of a button box without their own number.
int StandardButtonId(QDialogButtonBox::StandardButton button) {
    switch (button) {
        case QDialogButtonBox::Ok:
            return ids::kIdOk;
        case QDialogButtonBox::Cancel:
        case QDialogButtonBox::Close:
            return ids::kIdCancel;
        case QDialogButtonBox::Help:
            return ids::kIdHelp;
        case QDialogButtonBox::Yes:
            return kIdYes;
        case QDialogButtonBox::No:
            return kIdNo;
        default:
            return 0;
    }
}

// How long UpdateWindow waits for the window system to show a new window.
constexpr int kExposeWaitMs = 2000;

Rect ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// Returns the checked radio button of button's exclusive group when button is an
// unchecked one of it (the group's stop is its checked button), else button.
QWidget* GroupStop(QWidget* button) {
    auto* radio = qobject_cast<QRadioButton*>(button);
    if (!radio || radio->isChecked() || !radio->autoExclusive() || !radio->parentWidget())
        return button;
    for (auto* sibling :
         radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
        if (sibling->autoExclusive() && sibling->isChecked() && sibling->isEnabled() &&
            !sibling->isHidden())
            return sibling;
    }
    return button;
}

// Returns the first control of root's tab order that can take the focus, or null.
QWidget* FirstTabStop(QWidget* root) {
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (w->window() != root || !w->isEnabled() || !w->isVisibleTo(root)) continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
        return GroupStop(w);
    }
    return nullptr;
}

QPushButton* DefaultButton(QWidget* root) {
    for (auto* button : root->findChildren<QPushButton*>())
        if (button->isDefault() && button->isEnabled() && button->isVisibleTo(root)) return button;
    return nullptr;
}

}  // namespace

CDialog::CDialog(int templateId, QWidget* parent) : QDialog(parent), m_nTemplateId(templateId) {}

CDialog::~CDialog() = default;

bool CDialog::Build() {
    if (m_bBuilt) return true;
    if (Resources().Prefix().isEmpty()) {
        qWarning("dialog %d: no language resource module is installed", m_nTemplateId);
        return false;
    }
    TemplateLoader loader(this);
    if (!loader.LoadInto(Resources().TemplatePath(m_nTemplateId))) {
        qWarning("dialog %d: %s", m_nTemplateId, qPrintable(loader.Error()));
        return false;
    }
    m_bBuilt = true;
    // The root geometry of a template gives its size; where the dialog goes is
    // decided when it opens (PrepareToShow).
    setAttribute(Qt::WA_Moved, false);

    for (QWidget* child : findChildren<QWidget*>()) {
        bool ok = false;
        int id = child->property(kCtlIdProperty).toInt(&ok);
        if (ok && id != 0 && !m_controls.count(id)) m_controls[id] = child;
    }
    for (auto* box : findChildren<QDialogButtonBox*>()) {
        QObject::disconnect(box, nullptr, this,
                            nullptr);  // the table decides what OK and Cancel do
        for (QAbstractButton* button : box->buttons()) {
            int id = StandardButtonId(box->standardButton(button));
            if (id != 0 && !button->property(kCtlIdProperty).isValid() && !m_controls.count(id))
                m_controls[id] = button;
        }
    }
    for (auto& [id, control] : m_controls) WireControl(id, control);
    if (layout()) layout()->activate();  // settle the size now: placement reads it
    return true;
}

void CDialog::WireControl(int id, QWidget* control) {
    QObject::disconnect(control, nullptr, this, nullptr);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, id] { Dispatch(Notify::kClicked, id); });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setInsertPolicy(QComboBox::NoInsert);
        // A completer would turn a typed prefix of an entry into that entry.
        if (combo->lineEdit()) combo->setCompleter(nullptr);
        connect(combo, &QComboBox::activated, this,
                [this, id] { Dispatch(Notify::kSelChange, id); });
        if (QLineEdit* edit = combo->lineEdit())
            connect(edit, &QLineEdit::textEdited, this,
                    [this, id] { Dispatch(Notify::kEditChange, id); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::textChanged, this,
                [this, id] { Dispatch(Notify::kTextChange, id); });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        connect(plain, &QPlainTextEdit::textChanged, this,
                [this, id] { Dispatch(Notify::kTextChange, id); });
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        connect(rich, &QTextEdit::textChanged, this,
                [this, id] { Dispatch(Notify::kTextChange, id); });
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        list->setSortingEnabled(false);
        connect(list, &QListWidget::currentRowChanged, this,
                [this, id] { Dispatch(Notify::kSelChange, id); });
        connect(list, &QListWidget::itemActivated, this,
                [this, id] { Dispatch(Notify::kDblClick, id); });
    }
}

bool CDialog::Dispatch(Notify code, int id) {
    for (const Binding& binding : m_bindings) {
        if (binding.code == code && binding.id == id) {
            binding.handler();
            return true;
        }
    }
    if (code != Notify::kClicked) return false;
    if (id == ids::kIdOk) {
        OnOK();
        return true;
    }
    if (id == ids::kIdCancel) {
        OnCancel();
        return true;
    }
    return false;
}

int CDialog::DoModal() {
    if (!Build()) return -1;
    m_bEnded = false;
    const bool setFocus = OnInitDialog();
    if (m_bEnded) return result();
    PrepareToShow(setFocus);
    m_bInModal = true;
    int answer = exec();
    m_bInModal = false;
    return answer;
}

bool CDialog::Create() {
    if (!Build()) return false;
    m_bEnded = false;
    const bool setFocus = OnInitDialog();
    if (m_bEnded) return true;
    PrepareToShow(setFocus);
    show();
    return true;
}

void CDialog::PrepareToShow(bool setFocus) {
    FitHeightToContents();
    // A dialog that placed itself in OnInitDialog (the main window, the error
    // report) has WA_Moved set again; every other one opens over its owner.
    if (!testAttribute(Qt::WA_Moved)) CenterWindow();
    if (setFocus) SetInitialFocus();
}

void CDialog::SetInitialFocus() {
    QWidget* first = FirstTabStop(this);
    if (!first) return;
    // A push button first in the tab order would become the default while it has
    // the focus: the focus goes to the default button, so Enter still presses it.
    if (qobject_cast<QPushButton*>(first))
        if (QPushButton* def = DefaultButton(this)) first = def;
    first->setFocus(Qt::TabFocusReason);
    // The text of an edit box that gets the focus is selected, so that typing replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(first))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(first); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void CDialog::FitHeightToContents() {
    // The style's sizes, which showing would apply later, count already.
    ensurePolished();
    if (!layout()) return;
    layout()->invalidate();
    layout()->activate();
    // A template's height is a guess for wrapped texts, which take what their
    // words need at the dialog's width.
    if (!layout()->hasHeightForWidth()) return;
    int needed = layout()->totalHeightForWidth(width());
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        needed = std::min(needed, screen->availableGeometry().height());
    if (needed > height()) resize(width(), needed);
}

void CDialog::CenterWindow(QWidget* owner) {
    if (!owner && parentWidget()) owner = parentWidget()->window();
    if (!owner && App()) owner = App()->MainWindow();
    if (owner == this || (owner && (!owner->isVisible() || owner->isMinimized()))) owner = nullptr;
    FitHeightToContents();  // the size it will open with

    QScreen* screen = owner ? owner->screen() : this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // Before its first showing the dialog's frame is unknown: the owner's frame,
    // drawn by the same window manager, stands in for it.
    QSize frame = frameGeometry().size();
    if (!isVisible() && owner) frame = size() + (owner->frameGeometry().size() - owner->size());
    const Point at = CenterOver(owner ? ToRect(owner->frameGeometry()) : ToRect(area),
                                {frame.width(), frame.height()}, ToRect(area));
    move(at.x, at.y);
}

bool CDialog::UpdateWindow() {
    if (!isVisible()) return false;
    QWindow* handle = windowHandle();
    if (!handle) return false;
    // A new window is shown by the window system a moment after it was asked
    // for; until then a paint goes nowhere. The timer wakes the wait.
    QTimer wake;
    wake.start(20);
    QElapsedTimer waited;
    waited.start();
    while (!handle->isExposed() && waited.elapsed() < kExposeWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    if (!handle->isExposed()) return false;
    if (layout()) layout()->activate();
    repaint();
    QGuiApplication::sync();  // the pixels and the cursor reach the screen now
    return true;
}

void CDialog::EndDialog(int result) {
    if (!m_bInModal && !isVisible()) m_bEnded = true;
    QDialog::done(result);
}

void CDialog::accept() { Dispatch(Notify::kClicked, ids::kIdOk); }

void CDialog::reject() { Dispatch(Notify::kClicked, ids::kIdCancel); }

void CDialog::closeEvent(QCloseEvent* event) {
    if (!isVisible()) {
        event->accept();
        return;
    }
    QPointer<CDialog> self(this);
    OnClose();
    if (self && isVisible())
        event->ignore();
    else
        event->accept();
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    if (UpdateData(true)) EndDialog(ids::kIdOk);
}

bool CDialog::UpdateData(bool save) {
    CDataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

bool CDialog::SendCommand(int id) { return Dispatch(Notify::kClicked, id); }

QWidget* CDialog::GetDlgItem(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.data();
}

void CDialog::CheckDlgButton(int id, int check) {
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (!button) return;
    if (auto* box = qobject_cast<QCheckBox*>(button); box && check == 2) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        return;
    }
    // Setting one radio button leaves its siblings alone; only a click by the
    // user moves the check within a group.
    bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(check != 0);
    button->setAutoExclusive(exclusive);
}

int CDialog::IsDlgButtonChecked(int id) const {
    QWidget* control = GetDlgItem(id);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        switch (box->checkState()) {
            case Qt::Checked:
                return 1;
            case Qt::PartiallyChecked:
                return 2;
            default:
                return 0;
        }
    }
    auto* button = qobject_cast<QAbstractButton*>(control);
    return button && button->isChecked() ? 1 : 0;
}

void CDialog::CheckRadioButton(int first, int last, int check) {
    for (int id = first; id <= last; ++id)
        if (GetDlgItem(id)) CheckDlgButton(id, id == check ? 1 : 0);
}

void CDialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
}

bool CDialog::IsDlgItemEnabled(int id) const {
    QWidget* control = GetDlgItem(id);
    return control && control->isEnabled();
}

void CDialog::ShowDlgItem(int id, bool show) {
    if (QWidget* control = GetDlgItem(id)) control->setVisible(show);
}

void CDialog::SetDlgItemText(int id, const QString& text) {
    QWidget* control = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setTextFormat(Qt::PlainText);  // the program's texts are shown as they stand
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        CComboBox(combo).SetWindowText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        rich->setPlainText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (control)
        control->setWindowTitle(text);
}

QString CDialog::GetDlgItemText(int id) const {
    QWidget* control = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(control)) return rich->toPlainText();
    if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
    return control ? control->windowTitle() : QString();
}

void CDialog::LimitText(int id, int n) {
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id)))
        edit->setMaxLength(n);
    else if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id)); combo && combo->lineEdit())
        combo->lineEdit()->setMaxLength(n);
}

CComboBox CDialog::Combo(int id) const {
    return CComboBox(qobject_cast<QComboBox*>(GetDlgItem(id)));
}

unsigned CDialog::SetTimer(unsigned id, int ms) {
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);  // owned by the dialog
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, id] {
            auto it = m_timers.find(id);
            if (it == m_timers.end()) return;
            it->second->deleteLater();
            m_timers.erase(it);
            OnTimer(id);
        });
    }
    timer->start(ms);
    return id;
}

bool CDialog::KillTimer(unsigned id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return false;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
    return true;
}

QWidget* AsWidget(Window* window) { return dynamic_cast<QWidget*>(window); }

}  // namespace ui
