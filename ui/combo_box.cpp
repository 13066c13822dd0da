/*
 * Gives index-based list operations over a QComboBox that it does not own. The QPointer turns null
 * when the control is destroyed, and each operation then returns its error or empty value. Calls
 * that change the entries or the selection block the box's signals while they work, so handlers
 * connected to the box do not take them for a choice by the user.
 */
#include "ui/combo_box.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace ui {

int CComboBox::GetCount() const { return m_pBox ? m_pBox->count() : 0; }

int CComboBox::AddString(const QString& text) { return InsertString(-1, text); }

int CComboBox::InsertString(int index, const QString& text) {
    if (!m_pBox) return kCbErr;
    int count = m_pBox->count();
    if (index < -1 || index > count) return kCbErr;
    if (index == -1) index = count;
    // Qt selects entry 0 when the first entry enters an empty list; the
    // program expects no selection until it selects one.
    bool noSelection = m_pBox->currentIndex() == -1;
    // Selecting entry 0 overwrites the edit text and setting index -1 empties it, so text already
    // typed is kept here and put back below.
    QString edit = m_pBox->isEditable() ? m_pBox->currentText() : QString();
    QSignalBlocker block(m_pBox);
    m_pBox->insertItem(index, text);
    if (noSelection && m_pBox->currentIndex() != -1) {
        m_pBox->setCurrentIndex(-1);
        if (m_pBox->isEditable()) m_pBox->setEditText(edit);
    }
    return index;
}

int CComboBox::DeleteString(int index) {
    if (!m_pBox || index < 0 || index >= m_pBox->count()) return kCbErr;
    QSignalBlocker block(m_pBox);
    // Has to be read before removeItem, which changes the current index.
    bool wasSelected = m_pBox->currentIndex() == index;
    m_pBox->removeItem(index);
    if (wasSelected) m_pBox->setCurrentIndex(-1);  // Qt would move the selection on
    return m_pBox->count();
}

void CComboBox::ResetContent() {
    if (!m_pBox) return;
    QSignalBlocker block(m_pBox);
    m_pBox->clear();
    // Text typed without selecting an entry does not belong to the list, so it is cleared
    // separately.
    if (m_pBox->isEditable()) m_pBox->clearEditText();
}

int CComboBox::SetCurSel(int index) {
    if (!m_pBox) return kCbErr;
    QSignalBlocker block(m_pBox);
    if (index < 0 || index >= m_pBox->count()) {
        m_pBox->setCurrentIndex(-1);
        // kCbErr is -1 as well, so clearing on request and an index out of range return the same
        // value.
        return index == -1 ? -1 : kCbErr;
    }
    m_pBox->setCurrentIndex(index);
    return index;
}

int CComboBox::GetCurSel() const { return m_pBox ? m_pBox->currentIndex() : kCbErr; }

int CComboBox::FindStringExact(int startAfter, const QString& text) const {
    if (!m_pBox) return kCbErr;
    int count = m_pBox->count();
    if (count == 0) return kCbErr;
    // The search wraps and looks at startAfter itself last: with 3 entries and startAfter 1 it
    // visits 2, 0, 1. A startAfter of 2 makes first 3, which the modulo below brings back to 0.
    int first = (startAfter < 0 || startAfter >= count) ? 0 : startAfter + 1;
    for (int n = 0; n < count; ++n) {
        int i = (first + n) % count;
        if (QString::compare(m_pBox->itemText(i), text, Qt::CaseInsensitive) == 0) return i;
    }
    return kCbErr;
}

int CComboBox::FindStringCased(const QString& text) const {
    if (!m_pBox) return kCbErr;
    const int found = m_pBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return found < 0 ? kCbErr : found;
}

std::optional<QString> CComboBox::GetLBText(int index) const {
    if (!m_pBox || index < 0 || index >= m_pBox->count()) return std::nullopt;
    return m_pBox->itemText(index);
}

QString CComboBox::GetWindowText() const { return m_pBox ? m_pBox->currentText() : QString(); }

void CComboBox::SetWindowText(const QString& text) {
    if (!m_pBox) return;
    if (m_pBox->isEditable()) {
        m_pBox->setEditText(text);
        return;
    }
    // The match ignores case, so "ABC" selects an entry "abc". Without a match the selection stays
    // as it was.
    int found = FindStringExact(-1, text);
    if (found != kCbErr) SetCurSel(found);
}

}  // namespace ui
