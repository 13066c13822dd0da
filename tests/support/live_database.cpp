/*
 * Drives one live instance for a test by running the command-line tools and reading what they
 * print. CreateDatabase comes first: it fills the sid, home and database paths that the other
 * methods build their commands and file names from. Steps that must succeed go through Tool, which
 * fails the test on a non-zero exit, while the queries call RunTool directly and turn a failure
 * into a return value.
 */
#include "tests/support/live_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <utility>

namespace testsupport {

namespace fs = std::filesystem;

LiveDatabase::LiveDatabase(std::string zanadm, std::string zanbackup, char letter)
    : m_strZanadm(std::move(zanadm)), m_strZanbackup(std::move(zanbackup)), m_cLetter(letter) {}

void LiveDatabase::CreateDatabase(ScopedEnv& env, bool archiveLog,
                                  const std::vector<std::string>& options) {
    std::vector<std::string> createOptions = options;
    if (archiveLog) createOptions.insert(createOptions.begin(), "--archivelog");
    // The installation has to exist before its names are copied below. If it is not ok,
    // ASSERT_TRUE leaves only this function, so the names keep their old values, Start is not run
    // and the caller carries on.
    installation = std::make_unique<ZanadmInstallation>(env, m_strZanadm, m_cLetter, createOptions);
    ASSERT_TRUE(installation->ok());
    sid = installation->Sid();
    home = installation->Home();
    database = installation->Database();
    settings = installation->Settings();
    Start();
}

std::string LiveDatabase::Tool(const std::string& program, const std::vector<std::string>& args,
                               const std::string& input) {
    const ToolResult r = RunTool(program, args, input);
    // EXPECT_EQ marks the test failed but does not stop it, so the output is returned even after a
    // failure.
    EXPECT_EQ(r.exitCode, 0) << program << " " << (args.empty() ? "" : args.front()) << ": "
                             << r.Output();
    return r.Output();
}

std::string LiveDatabase::Zanbackup(const std::string& kind, const std::vector<std::string>& args) {
    std::vector<std::string> all = {kind, "--home", home, "--sid", sid};
    all.insert(all.end(), args.begin(), args.end());
    return Tool(m_strZanbackup, all);
}

std::string LiveDatabase::State() const {
    // Trailing white space is cut so that callers can compare the result with a bare word, as
    // CountRows does with "open".
    std::string out = RunTool(m_strZanadm, {"state", sid}).out;
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
    return out;
}

void LiveDatabase::InsertRows(const std::string& table, int first, int last, bool create) {
    std::string text;
    if (create) text += "CREATE TABLE " + table + " (id NUMBER(8), note VARCHAR2(40))\n";
    for (int i = first; i <= last; ++i)
        text += "INSERT INTO " + table + " VALUES (" + std::to_string(i) + ", 'row " +
                std::to_string(i) + "')\nCOMMIT\n";
    // An empty range such as 6..5 must not raise the mark to 5, and a lower range inserted later
    // does not bring it down.
    if (first <= last) m_nHighestRow = std::max(m_nHighestRow, static_cast<long>(last));
    if (!text.empty()) Sql(text);
}

long LiveDatabase::CountRows(const std::string& table) const {
    if (State() != "open" && RunTool(m_strZanadm, {"start", sid}).exitCode != 0) return -1;
    const ToolResult r = RunTool(m_strZanadm, {"sql", sid, "SELECT COUNT(*) FROM " + table});
    if (r.exitCode != 0) return -1;
    // The count is the last number zanadm printed.
    long value = -1;
    std::string digits;
    // The added newline ends a number that stands last in the output. For "COUNT 1\n27" the value
    // becomes 1, then 27 once the newline is reached; with no digits at all it stays -1.
    for (char c : r.out + "\n") {
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (!digits.empty()) {
            value = std::stol(digits);
            digits.clear();
        }
    }
    return value;
}

std::string LiveDatabase::LogMode() const {
    const ToolResult r = RunTool(m_strZanadm, {"sql", sid, "SELECT log_mode FROM v$database"});
    if (r.exitCode != 0) return {};
    std::string mode = r.out;
    while (!mode.empty() && std::isspace(static_cast<unsigned char>(mode.back()))) mode.pop_back();
    return mode;
}

void LiveDatabase::Damage(const std::string& name) const {
    // Opening for both input and output keeps the existing contents, so only the first 64 bytes
    // change.
    std::fstream f(DbFile(name), std::ios::in | std::ios::out | std::ios::binary);
    const std::string junk(64, 'X');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

std::vector<fs::path> LiveDatabase::ArchivedLogs() const {
    std::vector<fs::path> logs;
    for (const auto& e : fs::directory_iterator(home + "/archive")) logs.push_back(e.path());
    // directory_iterator gives no set order, so the paths are sorted by name.
    std::sort(logs.begin(), logs.end());
    return logs;
}

}  // namespace testsupport
