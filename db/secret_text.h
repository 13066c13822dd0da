// Wiping of texts that held a password, so it does not linger in freed memory.
#pragma once

#include <span>
#include <string>

namespace db {

// Overwrites every byte of bytes with zeros in a way the compiler cannot drop.
void WipeBytes(std::span<char> bytes);
// Overwrites the whole storage of text with zeros and leaves it empty.
void WipeString(std::string& text);
// Replaces text by value, wiping the old content first.
void ReplaceSecret(std::string& text, const std::string& value);

// Wipes a text when it goes out of scope.
class ScopedWipe {
  public:
    explicit ScopedWipe(std::string& text) : m_text(text) {}
    ~ScopedWipe() { WipeString(m_text); }
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;

  private:
    std::string& m_text;
};

}  // namespace db
