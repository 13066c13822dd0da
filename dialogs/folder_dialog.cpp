#include "dialogs/folder_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "dialogs/path_label.h"
#include "ui/resource_ids.h"

namespace dialogs {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kHoldsCatalogRole = Qt::UserRole + 1;
constexpr char kCatalogName[] = "vsbackup.ini";

bool IsEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Returns the folder a text stands for: the folder itself, else its nearest
// existing parent; the current folder for an empty text.
QString NearestFolder(const QString& text) {
    QString path =
        QDir::cleanPath(QFileInfo(text.isEmpty() ? QDir::currentPath() : text).absoluteFilePath());
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path) return QDir::rootPath();
        path = parent;
    }
    return path;
}

}  // namespace

CFolderDialog::CFolderDialog(std::string initialFolder, QWidget* parent)
    : ui::CDialog(ids::kDlgFolder, parent), m_strFolder(std::move(initialFolder)) {
    static constexpr ui::NotifyEntry<CFolderDialog> kTable[] = {
        {ui::Notify::kDblClick, ids::kIdFolderFolders, &CFolderDialog::OnFolderActivated},
        {ui::Notify::kSelChange, ids::kIdFolderDrives, &CFolderDialog::OnPlaceChange},
    };
    SetNotifyTable<CFolderDialog>(kTable);
}

CFolderDialog::~CFolderDialog() = default;

void CFolderDialog::DoDataExchange(ui::CDataExchange& dx) {
    dx.Text(ids::kIdFolderLabel, m_strFolder);
}

bool CFolderDialog::OnInitDialog() {
    ui::CDialog::OnInitDialog();  // the label shows the initial text as given
    ShowDlgItem(ids::kIdFolderNetwork, false);
    ShowDlgItem(ids::kIdFolderFiles, false);  // a folder is chosen, not a file

    m_strListed = NearestFolder(QString::fromStdString(m_strFolder));
    // The label says which folder is shown, and OK right away takes that one: an
    // empty or missing initial folder no longer stands for a folder not shown.
    SetDlgItemText(ids::kIdFolderLabel, QDir::toNativeSeparators(m_strListed));
    ListFolder(m_strListed);

    ui::CComboBox places = Combo(ids::kIdFolderDrives);
    places.ResetContent();
    const QString home = QDir::homePath();
    for (const QString& place : {QDir::rootPath(), home}) {
        if (places.FindStringExact(-1, place) == ui::kCbErr) places.AddString(place);
    }
    const bool underHome = m_strListed == home || m_strListed.startsWith(home + QLatin1Char('/'));
    places.SetCurSel(places.FindStringExact(-1, underHome ? home : QDir::rootPath()));

    for (int id : {ids::kIdFolderFolders, ids::kIdFolderFileName, ids::kIdFolderLabel})
        if (QWidget* control = GetDlgItem(id)) control->installEventFilter(this);
    AlignPathLabel(qobject_cast<QLabel*>(GetDlgItem(ids::kIdFolderLabel)));
    if (QWidget* name = GetDlgItem(ids::kIdFolderFileName)) name->setFocus();
    return false;  // the focus is set
}

QFileInfoList CFolderDialog::VisibleSubfolders(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                      QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
}

void CFolderDialog::ListFolder(const QString& folder, const QString& current) {
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(ids::kIdFolderFolders));
    if (!list) return;
    list->clear();
    QDir dir(folder);
    if (!dir.isRoot()) {
        auto* up = new QListWidgetItem(QStringLiteral(".."), list);  // owned by the list
        up->setData(kPathRole, QFileInfo(folder).absolutePath());
    }
    // An unreadable folder lists nothing: the user can still go up or type a path.
    const QFileInfoList entries = m_fnSubfolders(folder);
    for (const QFileInfo& entry : entries) {
        auto* item = new QListWidgetItem(entry.fileName(), list);
        item->setData(kPathRole, entry.absoluteFilePath());
        // A folder holding a backup catalog is one to choose: it stands out.
        if (QFileInfo(QDir(entry.absoluteFilePath()).filePath(kCatalogName)).isFile()) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setData(kHoldsCatalogRole, true);
        }
    }
    const QList<QListWidgetItem*> came =
        list->findItems(QFileInfo(current).fileName(), Qt::MatchExactly);
    if (!current.isEmpty() && !came.isEmpty() &&
        came.front()->data(kPathRole).toString() == current)
        list->setCurrentItem(came.front());
    else if (list->count() > 0)
        list->setCurrentRow(0);
}

void CFolderDialog::GoTo(const QString& folder) {
    const QString left = m_strListed;
    m_strListed = QDir::cleanPath(folder);
    SetDlgItemText(ids::kIdFolderLabel, QDir::toNativeSeparators(m_strListed));
    ListFolder(m_strListed, left);  // going up, the folder just left stays current
    AlignPathLabel(qobject_cast<QLabel*>(GetDlgItem(ids::kIdFolderLabel)));
}

void CFolderDialog::OnFolderActivated() {
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(ids::kIdFolderFolders));
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    if (!item) return;
    const QString target = item->data(kPathRole).toString();
    if (QFileInfo(target).isDir()) {
        GoTo(target);
    } else {
        QApplication::beep();  // gone since it was listed
        ListFolder(m_strListed);
    }
}

void CFolderDialog::OnPlaceChange() {
    const QString place = Combo(ids::kIdFolderDrives).GetWindowText();
    if (QFileInfo(place).isDir()) GoTo(place);
}

bool CFolderDialog::GoToTyped() {
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(ids::kIdFolderFileName));
    if (!edit) return false;
    QString typed = edit->text().trimmed();
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
        typed = QDir::homePath() + typed.mid(1);
    const QFileInfo info(QDir(m_strListed), typed);  // relative to the folder listed
    QString target;
    if (info.isDir())
        target = info.absoluteFilePath();
    else if (info.exists())
        target = info.absolutePath();  // a file: its folder
    if (target.isEmpty()) {
        QApplication::beep();
        edit->selectAll();
        return false;
    }
    GoTo(target);
    edit->clear();
    return true;
}

bool CFolderDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GetDlgItem(ids::kIdFolderLabel)) {
        if (event->type() == QEvent::Resize) AlignPathLabel(qobject_cast<QLabel*>(watched));
        return false;
    }
    if (!IsEnter(event)) return false;
    if (watched == GetDlgItem(ids::kIdFolderFolders)) {
        OnFolderActivated();
        return true;  // Enter enters the folder; it does not end the dialog
    }
    if (watched == GetDlgItem(ids::kIdFolderFileName)) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || edit->text().trimmed().isEmpty()) return false;  // Enter is OK
        GoToTyped();
        return true;
    }
    return false;
}

}  // namespace dialogs
