// The password last typed into the password prompt, kept for the whole run so
// that the user is asked only once. Memory only; wiped on replacement and at exit.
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
    // Replaces the stored password, wiping the old one.
    void Set(const std::string& password);
    // Wipes the stored password and leaves it empty.
    void Clear();

  private:
    std::string m_strPassword;
};

// Returns the program-wide stored password.
CStoredPassword& StoredPassword();

}  // namespace db
