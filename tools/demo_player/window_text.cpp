/*
 * Gathers the texts a window shows into one console line, by walking its child widgets and
 * flattening each text found.
 */
#include "window_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace demo {

namespace {

QString OneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // simplified also trims the ends and folds runs of whitespace, so "a\n\n b " gives "a b".
    return text.simplified();
}

}  // namespace

std::string WindowText(QWidget* window) {
    if (!window) return {};
    // A message box returns here with its main text alone, so its inner labels are not walked.
    if (auto* box = qobject_cast<QMessageBox*>(window)) return OneLine(box->text()).toStdString();
    QStringList parts;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        // Asks whether the child would show once window does, so a window still hidden gives its
        // texts too.
        if (!child->isVisibleTo(window)) continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(child))
            text = label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(child))
            text = edit->text();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(child))
            text = plain->toPlainText();
        else if (auto* rich = qobject_cast<QTextEdit*>(child))
            text = rich->toPlainText();
        text = OneLine(text);
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace demo
