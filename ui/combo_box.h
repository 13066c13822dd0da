// Combo-box operations on a control of a dialog, by index. The list keeps
// the order it is given (it never sorts itself), user-typed text is never
// added to it, and adding to an empty list selects nothing.
#pragma once

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <optional>

namespace ui {

// Index result of a failed combo-box operation.
inline constexpr int kCbErr = -1;

class CComboBox {
  public:
    explicit CComboBox(QComboBox* box = nullptr) : m_pBox(box) {}

    // Returns true when the control exists.
    bool IsValid() const { return !m_pBox.isNull(); }
    // Returns the number of entries (0 without a control).
    int GetCount() const;
    // Appends text; returns its index, or kCbErr.
    int AddString(const QString& text);
    // Inserts text before index (-1 appends); returns its index, or kCbErr when index is past the
    // end.
    int InsertString(int index, const QString& text);
    // Deletes entry index; returns the entries left, or kCbErr.
    int DeleteString(int index);
    // Removes every entry and the edit text.
    void ResetContent();
    // Selects entry index (-1 clears); returns index, or kCbErr when out of range (the selection is
    // then cleared).
    int SetCurSel(int index);
    // Returns the selected index, or kCbErr when nothing is selected.
    int GetCurSel() const;
    // Returns the index of the first entry after startAfter (wrapping; -1 searches all)
    // equal to text without regard to case, or kCbErr.
    int FindStringExact(int startAfter, const QString& text) const;
    // Returns the index of the first entry equal to text, case counting (as file names on this
    // platform do), or kCbErr.
    int FindStringCased(const QString& text) const;
    // Returns the text of entry index, nullopt when out of range.
    std::optional<QString> GetLBText(int index) const;
    // Returns the edit text (the selected entry of a list without an edit field).
    QString GetWindowText() const;
    // Sets the edit text of an editable combo box; selects the equal entry of one without.
    void SetWindowText(const QString& text);

    // Returns the underlying control.
    QComboBox* Control() const { return m_pBox.data(); }

  private:
    QPointer<QComboBox> m_pBox;
};

}  // namespace ui
