#include "platform/profile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "platform/atomic_file.h"
#include "platform/case_fold.h"
#include "platform/profile_cache.h"
#include "platform/profile_document.h"

namespace platform {
namespace {

// Writes of this process go one at a time, each reading the file afresh.
std::mutex g_writeMutex;

using Edit = std::function<std::string(const ProfileDocument&)>;

// A value written in quotation marks reads without them, as on the platform
// the files come from: one pair, double or single, and only when both ends match.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Returns 0 when the edit is in the file, else an errno value.
int EditFile(const std::string& file, const Edit& edit) {
    std::lock_guard lock(g_writeMutex);
    std::string text;
    errno = 0;
    const FileReadStatus status = ReadWholeFile(file, text);
    // A file that exists but cannot be read is left alone rather than replaced
    // by a file holding only the new line.
    if (status == FileReadStatus::kError) return errno != 0 ? errno : EIO;
    const ProfileDocument doc = ProfileDocument::Parse(std::move(text));
    const std::string updated = edit(doc);
    if (status == FileReadStatus::kOk && updated == doc.Text()) return 0;
    const int rc = WriteFileAtomically(file, updated);
    ProfileCache::Instance().Forget(file);
    return rc;
}

}  // namespace

ProfileSnapshot::ProfileSnapshot(const std::string& file)
    : m_doc(ProfileCache::Instance().Load(file, &m_nReadError)) {}

ProfileSnapshot::~ProfileSnapshot() = default;

std::string_view ProfileSnapshot::String(std::string_view section, std::string_view key,
                                         std::string_view defaultValue, size_t bufferSize) const {
    if (bufferSize == 0) return {};
    const std::optional<std::string_view> value = m_doc ? m_doc->Value(section, key) : std::nullopt;
    const std::string_view text = value ? Unquoted(*value) : defaultValue;
    return text.substr(0, bufferSize - 1);
}

size_t ProfileSnapshot::GetString(std::string_view section, std::string_view key,
                                  std::string_view defaultValue, std::span<char> buffer) const {
    if (buffer.empty()) return 0;
    const std::string_view text = String(section, key, defaultValue, buffer.size());
    std::memcpy(buffer.data(), text.data(), text.size());
    buffer[text.size()] = '\0';
    return text.size();
}

namespace {

// Returns the section's names as a key-name list of bufferSize chars holds
// them: whole while they fit, the last one that starts to fit cut, each
// followed by its zero byte in the list.
std::vector<std::string_view> FittingNames(const ProfileDocument* doc, std::string_view section,
                                           size_t bufferSize) {
    std::vector<std::string_view> fitting;
    if (doc == nullptr || bufferSize == 0) return fitting;
    const size_t room = bufferSize - 1;  // the final terminator's place is kept free
    size_t pos = 0;
    for (std::string_view name : doc->KeyNames(section)) {
        if (pos + name.size() + 1 <= room) {
            fitting.push_back(name);
            pos += name.size() + 1;
            continue;
        }
        if (room - pos >= 2) fitting.push_back(name.substr(0, room - pos - 1));
        break;
    }
    return fitting;
}

}  // namespace

size_t ProfileSnapshot::GetKeyNames(std::string_view section, std::span<char> buffer) const {
    if (buffer.empty()) return 0;
    size_t pos = 0;
    for (std::string_view name : FittingNames(m_doc.get(), section, buffer.size())) {
        std::memcpy(buffer.data() + pos, name.data(), name.size());
        pos += name.size();
        buffer[pos++] = '\0';
    }
    buffer[pos] = '\0';
    if (pos == 0 && buffer.size() >= 2) buffer[1] = '\0';
    return pos;
}

std::vector<std::string_view> ProfileSnapshot::KeyNames(std::string_view section,
                                                        size_t bufferSize) const {
    // As the list would be read back: a zero byte within a name ends it there
    // and starts another, and an empty name ends the list.
    std::vector<std::string_view> names;
    for (std::string_view name : FittingNames(m_doc.get(), section, bufferSize)) {
        for (;;) {
            const size_t zero = std::min(name.find('\0'), name.size());
            if (zero == 0) return names;
            names.push_back(name.substr(0, zero));
            if (zero == name.size()) break;
            name.remove_prefix(zero + 1);
        }
    }
    return names;
}

size_t GetProfileString(std::string_view section, std::string_view key,
                        std::string_view defaultValue, std::span<char> buffer,
                        const std::string& file) {
    if (buffer.empty()) return 0;
    return ProfileSnapshot(file).GetString(section, key, defaultValue, buffer);
}

size_t GetProfileKeyNames(std::string_view section, std::span<char> buffer,
                          const std::string& file) {
    if (buffer.empty()) return 0;
    return ProfileSnapshot(file).GetKeyNames(section, buffer);
}

std::vector<std::string> SplitKeyNames(std::span<const char> buffer, size_t length) {
    std::vector<std::string> names;
    const std::string_view list(buffer.data(), std::min(length, buffer.size()));
    for (size_t pos = 0; pos < list.size();) {
        const size_t zero = std::min(list.find('\0', pos), list.size());
        if (zero == pos) break;  // the empty name that ends the list
        names.emplace_back(list.substr(pos, zero - pos));
        pos = zero + 1;
    }
    return names;
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& file) {
    if (!ProfileDocument::IsValidSectionName(section) || !ProfileDocument::IsValidKeyName(key) ||
        !ProfileDocument::IsValidValue(value))
        return false;
    return EditFile(file, [&](const ProfileDocument& doc) {
               return doc.WithValue(section, key, value);
           }) == 0;
}

bool ClearProfileSection(std::string_view section, const std::string& file) {
    if (!ProfileDocument::IsValidSectionName(section)) return false;
    return EditFile(file, [&](const ProfileDocument& doc) {
               return doc.WithSectionCleared(section);
           }) == 0;
}

int WriteProfileSections(std::span<const ProfileSection> sections, const std::string& file) {
    std::vector<std::string> bodies;
    for (const ProfileSection& section : sections) {
        if (!ProfileDocument::IsValidSectionName(section.name)) return EINVAL;
        // The first place of a key and its last value, as writing the keys one by one leaves them.
        std::vector<std::pair<std::string_view, std::string_view>> lines;
        std::unordered_map<std::string, size_t> placeOf;
        for (const auto& [key, value] : section.entries) {
            if (!ProfileDocument::IsValidKeyName(key) || !ProfileDocument::IsValidValue(value))
                return EINVAL;
            // Names match as the file reads them: blanks around them aside.
            const size_t b = key.find_first_not_of(" \t\v\f");
            const size_t e = key.find_last_not_of(" \t\v\f");
            const auto [it, added] = placeOf.try_emplace(
                CaseFold(std::string_view(key).substr(b, e + 1 - b)), lines.size());
            if (added) {
                lines.emplace_back(key, value);
            } else {
                lines[it->second].second = value;
            }
        }
        std::string body;
        for (const auto& [key, value] : lines) {
            body.append(key);
            body += '=';
            body.append(value);
            body += '\n';
        }
        bodies.push_back(std::move(body));
    }
    return EditFile(file, [&](const ProfileDocument& doc) {
        std::string text = doc.Text();
        for (size_t i = 0; i < sections.size(); ++i) {
            text = ProfileDocument::Parse(std::move(text))
                       .WithSectionContent(sections[i].name, bodies[i]);
        }
        return text;
    });
}

}  // namespace platform
