// Initialisation files of sections and key=value lines: reading and writing values.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The private-profile service: initialisation files of section lines in
// brackets and key=value lines. Section and key names are compared without
// regard to case (Unicode case folding); names are kept in file order; where
// a section or key appears twice the first counts; a missing file or section
// reads as empty. Writes change only the lines they are about and replace
// the file all at once.

// Copies the key's value (one pair of matching quotation marks around it
// dropped), or defaultValue when the file, section or key is missing, into buffer cut to
// buffer.size()-1 chars and zero-terminated; returns the number of chars copied (0 for an empty
// buffer).
size_t GetProfileString(std::string_view section, std::string_view key,
                        std::string_view defaultValue, std::span<char> buffer,
                        const std::string& file);

// Writes the section's key names in file order into buffer as
// name\0name\0...\0\0; names that do not fit are dropped and the last may be
// cut (still double-terminated). Returns the chars copied, excluding the
// final terminator; 0 for a missing file or section.
size_t GetProfileKeyNames(std::string_view section, std::span<char> buffer,
                          const std::string& file);

// Returns the names of a key-name list as GetProfileKeyNames writes it.
std::vector<std::string> SplitKeyNames(std::span<const char> buffer, size_t length);

class ProfileDocument;

// One reading of a profile file for many look-ups: each gives what
// GetProfileString or GetProfileKeyNames would have given on the file as it
// was when the snapshot was taken, without copying and without a further
// look at the file. Texts it returns stay valid while the snapshot lives.
class ProfileSnapshot {
  public:
    // Reads the file, or takes what the service holds of it while unchanged.
    explicit ProfileSnapshot(const std::string& file);
    ~ProfileSnapshot();
    ProfileSnapshot(const ProfileSnapshot&) = delete;
    ProfileSnapshot& operator=(const ProfileSnapshot&) = delete;

    // Returns the text GetProfileString would copy into a buffer of
    // bufferSize chars (without its terminator).
    std::string_view String(std::string_view section, std::string_view key,
                            std::string_view defaultValue, size_t bufferSize) const;
    // Returns the names GetProfileKeyNames would write into a buffer of
    // bufferSize chars, as SplitKeyNames would return them.
    std::vector<std::string_view> KeyNames(std::string_view section, size_t bufferSize) const;
    // As GetProfileString on the file as it was; returns the chars copied.
    size_t GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                     std::span<char> buffer) const;
    // As GetProfileKeyNames on the file as it was; returns the chars copied.
    size_t GetKeyNames(std::string_view section, std::span<char> buffer) const;
    // Returns 0 when the file was read whole or is missing, else the errno
    // value of why it could not be read (it then reads as empty).
    int ReadError() const { return m_nReadError; }

  private:
    int m_nReadError = 0;
    std::shared_ptr<const ProfileDocument> m_doc;  // null: a missing or unreadable file
};

// Writes key=value into the section (an empty value keeps the key as
// "key="), creating the section and the file as needed; returns true on
// success. Names or values that cannot stand on one line of the file
// (line breaks; '=' in a key; ']' in a section) are refused with false.
[[nodiscard]] bool WriteProfileString(std::string_view section, std::string_view key,
                                      std::string_view value, const std::string& file);

// Empties the section (its line stays; it is created when missing); returns
// true on success.
[[nodiscard]] bool ClearProfileSection(std::string_view section, const std::string& file);

// The new content of one section for WriteProfileSections.
struct ProfileSection {
    std::string_view name;
    std::vector<std::pair<std::string, std::string>> entries;  // key, value; in file order
};

// Replaces the content of every section given with its entries, one
// key=value line each in the order given (a key given twice, letter case
// aside, keeps its first place and takes its last value), creating sections
// and the file as needed; every other line and section stays. The file is
// replaced once, all at once, so a failure leaves it as it was. Returns 0, or
// an errno value (EINVAL for a name or value that cannot stand on one line).
[[nodiscard]] int WriteProfileSections(std::span<const ProfileSection> sections,
                                       const std::string& file);

}  // namespace platform
