/*
 * Turns a numeric box type into a modal Qt message box, and the button pressed into a numeric
 * answer. ShowMessage has FormatMessage take the string from the resource module and fill in its
 * insertions, then hands the text to MessageBox. MessageBox reads icon, buttons and default button
 * from separate bit fields of the type and blocks until the box is closed.
 */
#include "ui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "ui/application.h"
#include "ui/format_text.h"
#include "ui/resource_module.h"
#include "ui/user_port.h"

namespace ui {

namespace {

QMessageBox::Icon IconOf(unsigned type) {
    // Type 36 is 32 + 4: this mask leaves 32, the question icon, while the low four bits leave 4,
    // Yes and No.
    switch (type & 0xF0u) {
        case 16:
            return QMessageBox::Critical;
        case 32:
            return QMessageBox::Question;
        case 48:
            return QMessageBox::Warning;
        case 64:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int MessageBox(QWidget* owner, const QString& text, unsigned type) {
    // An open modal dialog comes before the active window, so that the box belongs to the dialog
    // now holding the input; with neither, it has no parent.
    if (!owner) owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(IconOf(type), AppTitle(), text, QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("ui_message_box"));
    // Insertions come from files and the user: markup in them is shown as written.
    box.setTextFormat(Qt::PlainText);
    unsigned buttons = type & 0x0Fu;
    int fallback = kIdOk;  // what closing the box without a button means
    switch (buttons) {
        case 1:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            fallback = kIdCancel;
            break;
        case 3:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            fallback = kIdCancel;
            break;
        case 4:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
            fallback = kIdNo;
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
    }
    // A question whose Yes cannot be undone makes No its default, so that Enter
    // pressed out of habit does no harm.
    if ((type & 0xF00u) == kMbDefaultButton2) {
        // button() returns null for a button the box lacks: Yes/No/Cancel gets No, OK/Cancel gets
        // Cancel, and a plain OK box keeps Qt's own default.
        if (QAbstractButton* no = box.button(QMessageBox::No))
            box.setDefaultButton(qobject_cast<QPushButton*>(no));
        else if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
            box.setDefaultButton(qobject_cast<QPushButton*>(cancel));
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok:
            return kIdOk;
        case QMessageBox::Cancel:
            return kIdCancel;
        case QMessageBox::Yes:
            return kIdYes;
        case QMessageBox::No:
            return kIdNo;
        default:
            return fallback;
    }
}

QString FormatMessage(unsigned id, const std::vector<std::string>& insertions) {
    auto text = Resources().LoadString(id);
    // An absent string gives an empty text, with which ShowMessage still opens its box.
    if (!text) return {};
    return QString::fromStdString(FormatText(text->toStdString(), insertions));
}

int ShowMessage(QWidget* owner, unsigned id, unsigned type,
                const std::vector<std::string>& insertions) {
    return MessageBox(owner, FormatMessage(id, insertions), type);
}

}  // namespace ui
