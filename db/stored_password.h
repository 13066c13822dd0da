// The password last typed into the password prompt, kept for the whole run so
// that the user is asked only once. Memory only, the program's one copy; wiped
// on replacement and at exit, its pages left out of core dumps, and the
// process not dumpable while it is held.
#pragma once

#include <string>

namespace db {

class CStoredPassword {
  public:
    CStoredPassword() = default;
    ~CStoredPassword();
    CStoredPassword(const CStoredPassword&) = delete;
    CStoredPassword& operator=(const CStoredPassword&) = delete;

    // Returns the stored password ("" until the prompt was answered with OK).
    const std::string& Get() const { return m_strPassword; }
    // Replaces the stored password, wiping the old one; an empty one clears it.
    void Set(const std::string& password);
    // Wipes the stored password and leaves it empty.
    void Clear();

  private:
    static void ExcludeFromDumps(std::string& text);

    std::string m_strPassword;
    bool m_bHeld = false;  // the process is not dumpable for it
};

// Returns the program-wide stored password.
CStoredPassword& StoredPassword();

}  // namespace db
