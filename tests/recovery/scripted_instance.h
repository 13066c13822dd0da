// A scripted instance for the unit tests of the recovery operations: each
// statement text answers with its own list of results in turn (the last one
// repeating), the error text of a code is that of its latest answer, and the
// recovery object runs over it with a scripted user, scripted windows and
// file lists in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "recovery/recovery_db.h"
#include "tests/db/scripted_client.h"
#include "tests/support/expected_statements.h"
#include "tests/support/scripted_recovery_ports.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_folder.h"
#include "zanchecksum/crc32c.h"
#include "zanchecksum/saved_sum.h"

namespace recoverytest {

// One result of a statement: its code and the error text the code then reads as.
struct Answer {
    int code = 0;
    std::string text;
};

class ScriptedInstance {
  public:
    ScriptedInstance() : m_previous(s_current) { s_current = this; }
    ~ScriptedInstance() { s_current = m_previous; }
    ScriptedInstance(const ScriptedInstance&) = delete;
    ScriptedInstance& operator=(const ScriptedInstance&) = delete;

    // Returns the scripted client's table with execution and error texts answered from here.
    static const db::ClientLibrary& Table() {
        static const db::ClientLibrary table = [] {
            db::ClientLibrary t = dbtest::ScriptedClient::Table();
            t.exec = [](unsigned char* cda) { return s_current->Exec(cda); };
            t.errtext = [](unsigned char* lda, int code, char* buffer, int size) {
                return s_current->ErrorText(lda, code, buffer, size);
            };
            return t;
        }();
        return table;
    }

    // Answers statement with answers in turn; the last one repeats.
    void Script(const std::string& statement, std::vector<Answer> answers) {
        m_answers[statement] = std::deque<Answer>(answers.begin(), answers.end());
    }

    // Returns the statements sent with the instance's start-ups and shut-downs
    // among them ("startup", "shutdown <mode>"), in order.
    std::vector<std::string> Trace() const {
        std::vector<std::string> trace;
        for (const std::string& call : client.calls) {
            if (call.rfind("parse ", 0) == 0) trace.push_back(call.substr(6));
            if (call == "startup" || call.rfind("shutdown ", 0) == 0) trace.push_back(call);
        }
        return trace;
    }

    // Returns how many times statement was sent.
    int Sent(const std::string& statement) const {
        int n = 0;
        for (const std::string& s : client.statements) n += s == statement;
        return n;
    }

    dbtest::ScriptedClient client;

  private:
    int Exec(unsigned char* cda) {
        const int rc = dbtest::ScriptedClient::Table().exec(cda);
        auto it = m_answers.find(client.statements.back());
        if (it == m_answers.end() || it->second.empty()) return rc;
        const Answer answer = it->second.front();
        if (it->second.size() > 1) it->second.pop_front();
        m_texts[answer.code] = answer.text;
        const auto code = static_cast<uint16_t>(answer.code);
        std::memcpy(cda + ZAN_RC_OFFSET, &code, sizeof code);
        return answer.code == 0 ? 0 : 1;
    }
    int ErrorText(unsigned char* lda, int code, char* buffer, int size) {
        auto it = m_texts.find(code);
        if (it == m_texts.end() || it->second.empty())
            return dbtest::ScriptedClient::Table().errtext(lda, code, buffer, size);
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s", it->second.c_str());
        return 0;
    }

    std::map<std::string, std::deque<Answer>> m_answers;
    std::map<int, std::string> m_texts;
    ScriptedInstance* m_previous;
    static inline ScriptedInstance* s_current = nullptr;
};

// Returns the parts joined in order.
inline std::vector<std::string> Seq(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Returns the ids of the messages shown, in order.
inline std::vector<unsigned> MessageIds(const testsupport::ScriptedUser& user) {
    std::vector<unsigned> ids;
    for (const auto& shown : user.messages) ids.push_back(shown.id);
    return ids;
}

// The recovery object of database "zantir" over a scripted instance, with
// its data, log and control files in a temporary folder (written by the
// test as it needs them), settings in the folder's qmtl.ini. One scene per
// case of a table.
struct RecoveryScene {
    RecoveryScene() {
        app.settingsFile = folder.File("qmtl.ini");
        rdb.m_nInstanceUp = 0;
        rdb.m_mapParameters = {{"DB_NAME", "zantir"}};
        rdb.m_arrDataFiles = {File("sys1.zan"), File("usr1.zan")};
        rdb.m_arrLogFiles = {File("log1a.zan"), File("log2a.zan"), File("log1b.zan")};
        rdb.m_arrLogGroups = {1, 2, 1};
        rdb.m_arrCtlFiles = {File("ctl1.zan"), File("ctl2.zan"), File("ctl3.zan")};
        LogMode("NOARCHIVELOG");
    }
    RecoveryScene(const RecoveryScene&) = delete;
    RecoveryScene& operator=(const RecoveryScene&) = delete;

    // Returns the full path of name in the temporary folder.
    std::string File(const std::string& name) const { return folder.File(name); }
    // Writes name with content into the folder; returns its path.
    std::string Write(const std::string& name, const std::string& content) const {
        return folder.Write(name, content);
    }
    // Writes name with content into the folder as a backup written with
    // checksums holds it: its checksum recorded in the folder's catalog.
    // Returns its path.
    std::string WriteSavedCopy(const std::string& name, const std::string& content) const {
        const uint32_t crc = zantir::Crc32c(std::span<const uint8_t>(
            reinterpret_cast<const uint8_t*>(content.data()), content.size()));
        char value[40];
        std::snprintf(value, sizeof value, "CRC32C %08x %zu", crc, content.size());
        EXPECT_TRUE(platform::WriteProfileString(zantir::kChecksumSection, name, value,
                                                 folder.File("vsbackup.ini")));
        return folder.Write(name, content);
    }
    // Returns the content of the file at path, "" when missing.
    static std::string Content(const std::string& path) { return testsupport::ReadAll(path); }

    // Makes the log-mode query answer mode.
    void LogMode(const std::string& mode) {
        dbtest::ScriptQuery query;
        query.columns = {dbtest::ScriptColumn{1, 12}};
        query.rows = {{dbtest::Cell{mode}}};
        instance.client.queries[stmt::kLogMode] = query;
    }

    // Returns the keys of section BACKUP of the settings file with their values, in file order.
    std::vector<std::pair<std::string, std::string>> BackupKeys() const {
        std::vector<char> names(4096);
        const size_t n = platform::GetProfileKeyNames("BACKUP", names, app.settingsFile);
        std::vector<std::pair<std::string, std::string>> keys;
        for (const std::string& key : platform::SplitKeyNames(names, n)) {
            std::vector<char> value(512);
            const size_t m = platform::GetProfileString("BACKUP", key, "", value, app.settingsFile);
            keys.emplace_back(key, std::string(value.data(), m));
        }
        return keys;
    }

    testsupport::TempFolder folder;
    ScriptedInstance instance;
    testsupport::ScriptedApp app;
    recovery::RunState state;
    testsupport::ScriptedRecoveryPorts ports{state};
    recovery::CRecoveryDb rdb{app.user, ports, nullptr, "2:TEST", ScriptedInstance::Table(),
                              &state};
};

class ScriptedRecoveryTest : public ::testing::Test, public RecoveryScene {};

}  // namespace recoverytest
