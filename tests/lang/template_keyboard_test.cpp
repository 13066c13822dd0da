// Every dialog template of the language library can be worked with the
// keyboard alone: no two controls of a template answer to the same Alt key,
// every label that shows a mnemonic leads to a control, and every control
// that takes input is in the tab order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QListWidget>
#include <QUiLoader>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString kTemplates = QStringLiteral(":/rstrs/templates");

// Returns the Alt key of text's mnemonic as text ("Alt+F"), "" when it has none.
QString MnemonicKey(const QString& text) { return QKeySequence::mnemonic(text).toString(); }

// Returns how a control is named in a failure message.
std::string Describe(const QWidget* w, const QString& text) {
    return w->objectName().toStdString() + " \"" + text.toStdString() + "\"";
}

struct TemplateKeys {
    std::map<QString, std::vector<std::string>> byKey;  // Alt key -> the controls using it
    std::vector<std::string> faults;
};

// Returns the mnemonics of root's controls and what keeps it from being worked by keyboard.
TemplateKeys KeysOf(QWidget* root) {
    TemplateKeys keys;
    auto note = [&keys](const QWidget* w, const QString& text) {
        if (const QString key = MnemonicKey(text); !key.isEmpty())
            keys.byKey[key].push_back(Describe(w, text));
    };
    for (auto* button : root->findChildren<QAbstractButton*>()) note(button, button->text());
    for (auto* group : root->findChildren<QGroupBox*>()) note(group, group->title());
    for (auto* label : root->findChildren<QLabel*>()) {
        if (MnemonicKey(label->text()).isEmpty()) continue;
        if (!label->buddy())
            keys.faults.push_back(Describe(label, label->text()) +
                                  " shows a mnemonic for no control");
        else if (!(label->buddy()->focusPolicy() & Qt::TabFocus))
            keys.faults.push_back(Describe(label, label->text()) +
                                  " leads to a control without focus");
        else
            note(label, label->text());
    }
    std::vector<QWidget*> inputs;
    for (auto* w : root->findChildren<QAbstractButton*>()) inputs.push_back(w);
    for (auto* w : root->findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(w->parentWidget())) inputs.push_back(w);
    for (auto* w : root->findChildren<QComboBox*>()) inputs.push_back(w);
    for (auto* w : root->findChildren<QListWidget*>()) inputs.push_back(w);
    for (QWidget* w : inputs)
        if (!(w->focusPolicy() & Qt::TabFocus))
            keys.faults.push_back(Describe(w, QString()) + " cannot be reached with Tab");
    return keys;
}

TEST(TemplateKeyboard, NoMnemonicClashAndEveryControlReachable) {
    QLibrary module(QStringLiteral(ZR_RSTRS_MODULE));
    ASSERT_TRUE(module.load()) << module.errorString().toStdString();
    const QStringList names = QDir(kTemplates).entryList({QStringLiteral("*.ui")}, QDir::Files);
    ASSERT_GE(names.size(), 11) << "every template of the library";

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(kTemplates + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QUiLoader loader;
        std::unique_ptr<QWidget> root(loader.load(&file));
        ASSERT_NE(root, nullptr) << loader.errorString().toStdString();

        const TemplateKeys keys = KeysOf(root.get());
        for (const auto& [key, users] : keys.byKey) {
            if (users.size() < 2) continue;
            std::string list;
            for (const std::string& user : users) list += "\n  " + user;
            ADD_FAILURE() << key.toStdString() << " is used by:" << list;
        }
        for (const std::string& fault : keys.faults) ADD_FAILURE() << fault;
    }
    module.unload();
}

}  // namespace
