#include "db/stored_password.h"

#include "db/secret_text.h"

namespace db {

CStoredPassword::~CStoredPassword() { Clear(); }

void CStoredPassword::Set(const std::string& password) { ReplaceSecret(m_strPassword, password); }

void CStoredPassword::Clear() { WipeString(m_strPassword); }

CStoredPassword& StoredPassword() {
    // A static object: its destructor wipes the password when the program ends.
    static CStoredPassword stored;
    return stored;
}

}  // namespace db
