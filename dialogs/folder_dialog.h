// The folder picker of the Browse buttons (template 114): the user moves
// through folders (double-click or Enter on one, ".." for the parent, a path
// typed into the name box and Enter, a place from the list of places), and
// OK returns the folder the current-folder label (1088) shows. The label
// starts with the initial text unchanged, whether or not it names a folder.
#pragma once

#include <QFileInfoList>
#include <QString>
#include <functional>
#include <string>

#include "ui/dialog.h"

namespace dialogs {

class CFolderDialog : public ui::CDialog {
    Q_OBJECT
  public:
    // Builds on template 114 over parent, starting at initialFolder.
    explicit CFolderDialog(std::string initialFolder, QWidget* parent = nullptr);
    ~CFolderDialog() override;

    // In: the initial folder; out (after OK): the folder chosen.
    std::string m_strFolder;

    // Returns the folder whose subfolders the list shows.
    const QString& ListedFolder() const { return m_strListed; }

    // Returns the visible subfolders of a folder (none when it cannot be read);
    // tests put one in place that meets a failing file system.
    std::function<QFileInfoList(const QString&)> m_fnSubfolders = VisibleSubfolders;
    // Returns the visible subfolders of folder by name, as the file system gives them.
    static QFileInfoList VisibleSubfolders(const QString& folder);

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange& dx) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Makes folder (an existing one) the current folder: label and list.
    void GoTo(const QString& folder);
    // Lists the visible subfolders of folder, ".." first unless it is the root,
    // with the entry of current (when listed) or the first entry current.
    void ListFolder(const QString& folder, const QString& current = {});
    void OnFolderActivated();
    void OnPlaceChange();
    // Goes to the folder typed into the name box; returns false when it names none.
    bool GoToTyped();

    QString m_strListed;
};

}  // namespace dialogs
