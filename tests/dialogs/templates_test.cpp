// The templates of the selection dialogs, the folder picker and the progress
// windows as the keyboard sees them: OK is the default button, and no two
// controls of one template share a mnemonic.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QUiLoader>
#include <map>
#include <memory>

#include "tests/dialogs/dialogs_test_env.h"
#include "ui/resource_ids.h"

namespace {

// Returns the mnemonic letter of text (lower case), or 0 when it has none.
QChar Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;  // "&&" is a plain ampersand
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

std::unique_ptr<QWidget> Load(int number) {
    QFile file(QStringLiteral(":/rstrs/templates/%1.ui").arg(number));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    QUiLoader loader;
    return std::unique_ptr<QWidget>(loader.load(&file));
}

class TemplatesTest : public dialogstest::DialogsTest {};

TEST_F(TemplatesTest, MnemonicsDoNotClashWithinATemplate) {
    for (int number : {ids::kDlgCntlBackup, ids::kDlgTblsBackup, ids::kDlgFullBackup,
                       ids::kDlgProgress, ids::kDlgFolder, ids::kDlgTapeProgress}) {
        SCOPED_TRACE(number);
        std::unique_ptr<QWidget> root = Load(number);
        ASSERT_NE(root, nullptr);
        std::map<QChar, QString> seen;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
            if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
            const QChar key = Mnemonic(text);
            if (key.isNull()) continue;
            const auto [it, fresh] = seen.emplace(key, text);
            EXPECT_TRUE(fresh) << "'" << text.toStdString() << "' and '" << it->second.toStdString()
                               << "' share " << key.toLatin1();
        }
    }
}

TEST_F(TemplatesTest, OkIsTheDefaultButtonOfEverySelectionDialog) {
    for (int number :
         {ids::kDlgCntlBackup, ids::kDlgTblsBackup, ids::kDlgFullBackup, ids::kDlgFolder}) {
        SCOPED_TRACE(number);
        std::unique_ptr<QWidget> root = Load(number);
        ASSERT_NE(root, nullptr);
        int defaults = 0;
        for (QPushButton* button : root->findChildren<QPushButton*>()) {
            if (!button->isDefault()) continue;
            ++defaults;
            EXPECT_EQ(button->property("ctlId").toInt(), ids::kIdOk);
        }
        EXPECT_EQ(defaults, 1);
    }
}

}  // namespace
