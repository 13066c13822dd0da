/*
 * Keeps one password in memory and pairs each platform hold with one release, however often the
 * password is replaced.
 */
#include "db/stored_password.h"

#include "db/secret_text.h"
#include "platform/secret_memory.h"

namespace db {

CStoredPassword::~CStoredPassword() { Clear(); }

void CStoredPassword::Set(const std::string& password) {
    if (password.empty()) {
        Clear();
        return;
    }
    // Taken before the text is copied in, and not again on replacement.
    if (!m_bHeld) platform::HoldSecret();
    m_bHeld = true;
    ReplaceSecret(m_strPassword, password);
    // Comes after the assignment, which may have moved the text to new storage.
    ExcludeFromDumps(m_strPassword);
}

void CStoredPassword::Clear() {
    WipeString(m_strPassword);
    if (m_bHeld) platform::ReleaseSecret();
    m_bHeld = false;
}

void CStoredPassword::ExcludeFromDumps(std::string& text) {
    platform::ExcludeFromDumps(std::span<const char>(text.data(), text.capacity()));
}

CStoredPassword& StoredPassword() {
    // A static object: its destructor wipes the password when the program ends.
    static CStoredPassword stored;
    return stored;
}

}  // namespace db
