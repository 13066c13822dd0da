// A small database in a temporary folder, laid out fresh for each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "file_header.h"
#include "tests/support/temp_folder.h"
#include "zanengine/engine.h"

namespace zantir::testing {

namespace fs = std::filesystem;

// Returns the bytes of a file (empty when it cannot be read).
inline std::vector<char> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Replaces a file with bytes.
inline void WriteBytes(const fs::path& p, const std::vector<char>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites n bytes at offset with value.
inline void Smear(const fs::path& p, size_t offset, size_t n, char value) {
    std::vector<char> bytes = ReadBytes(p);
    for (size_t i = offset; i < offset + n && i < bytes.size(); ++i) bytes[i] = value;
    WriteBytes(p, bytes);
}

// Returns the header of an online log of group 1 of a test database, of
// sequence and fileBytes long.
inline FileHeader TestLogHeader(uint64_t sequence, uint64_t fileBytes) {
    FileHeader h;
    h.kind = FileKind::Log;
    h.dbName = "zantir";
    h.dbId = 4242;
    h.fileNumber = 1;
    h.sequence = sequence;
    h.sizeBlocks = static_cast<uint32_t>(fileBytes / kBlockSize);
    return h;
}

// Returns where each record of a log file starts, following the chain of
// record lengths from the header block to the first zero length.
inline std::vector<size_t> RecordStarts(const fs::path& log) {
    std::vector<char> bytes = ReadBytes(log);
    std::vector<size_t> starts;
    for (size_t pos = kBlockSize; pos + 24 <= bytes.size();) {
        uint32_t len = 0;
        for (int i = 3; i >= 0; --i)
            len = (len << 8) | static_cast<uint8_t>(bytes[pos + static_cast<size_t>(i)]);
        if (len == 0 || pos + 24 + len > bytes.size()) break;
        starts.push_back(pos);
        pos += 24 + len;
    }
    return starts;
}

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_root = m_folder.Path();
        ASSERT_FALSE(m_root.empty());
        fs::create_directories(m_root / "arch");
        m_options.dbName = "zantir";
        m_options.dbId = 4242;
        m_options.controlFiles = {Path("ctl1zntr.zan"), Path("ctl2zntr.zan")};
        m_options.dataFiles = {{Path("sys1zntr.zan"), "SYSTEM", 48},
                               {Path("rbs1zntr.zan"), "RBS", 16},
                               {Path("usr1zntr.zan"), "USERS", 128},
                               {Path("tmp1zntr.zan"), "TEMP", 16}};
        m_options.logGroups = {{1, {Path("log1zntr.zan")}, 64 * 1024},
                               {2, {Path("log2zntr.zan")}, 64 * 1024}};
    }

    void TearDown() override { m_instance.reset(); }

    std::string Path(const std::string& name) const { return (m_root / name).string(); }

    Parameters Params() const {
        Parameters p;
        p.Set("db_name", m_options.dbName);
        std::string list = "(";
        for (size_t i = 0; i < m_options.controlFiles.size(); ++i)
            list += (i ? ", " : "") + m_options.controlFiles[i];
        p.Set("control_files", list + ")");
        p.Set("log_archive_dest", Path("arch"));
        p.Set("log_archive_format", "arch%s.zan");
        return p;
    }

    // Lays out the database described by m_options.
    void Create() { ASSERT_EQ(CreateDatabase(m_options).code, 0); }

    // A fresh instance in the started state.
    Instance& Start() {
        m_instance = std::make_unique<Instance>(Params());
        return *m_instance;
    }

    // Starts, mounts and opens; returns the open status.
    ErrorStack StartOpen() {
        Start();
        ErrorStack s = m_instance->Mount("zantir");
        if (!s.ok()) return s;
        return m_instance->Open(false);
    }

    // Ends the running instance in order.
    void Shutdown() {
        ASSERT_TRUE(m_instance->Close().ok());
        ASSERT_TRUE(m_instance->Dismount().ok());
        m_instance.reset();
    }

    static std::vector<Column> TestColumns() {
        Column id{"ID", ColumnType::Number, 22, 10, 0, false};
        Column name{"NAME", ColumnType::Varchar2, 40, 0, 0, true};
        return {id, name};
    }

    // Creates table T and commits rows [from, to) one commit each.
    void AddRows(int from, int to) {
        for (int i = from; i < to; ++i) {
            ErrorStack s =
                m_instance->Commit({{"T", {std::to_string(i), "row " + std::to_string(i)}}});
            ASSERT_EQ(s.code, 0) << (s.lines.empty() ? "" : s.lines[0]);
        }
    }

    // Creates table T of long rows, for filling logs quickly.
    void CreateLongRowTable() {
        Column id{"ID", ColumnType::Number, 22, 10, 0, false};
        Column text{"TXT", ColumnType::Varchar2, 3000, 0, 0, true};
        ErrorStack s = m_instance->CreateTable("T", {id, text});
        ASSERT_EQ(s.code, 0) << (s.lines.empty() ? "" : s.lines[0]);
    }
    // Commits long rows into the table CreateLongRowTable made, perCommit at a
    // time, numbered from *rows on, until redoBytes of redo are written;
    // counts them in *rows.
    void FillRedo(uint64_t redoBytes, int perCommit, long* rows) {
        const uint64_t before = m_instance->RedoBytesWritten();
        while (m_instance->RedoBytesWritten() - before < redoBytes) {
            std::vector<Insert> batch;
            for (int i = 0; i < perCommit; ++i, ++*rows)
                batch.push_back({"T",
                                 {std::to_string(*rows),
                                  std::string(3000, static_cast<char>('a' + *rows % 26))}});
            ASSERT_EQ(m_instance->Commit(batch).code, 0);
        }
    }

    // Returns the number of rows of table T, or -code on failure.
    long CountRows() {
        std::vector<Row> rows;
        ErrorStack s = m_instance->Scan("T", &rows);
        return s.ok() ? static_cast<long>(rows.size()) : -static_cast<long>(s.code);
    }

    testsupport::TempFolder m_folder;  // goes last, with the files the instance wrote
    fs::path m_root;
    CreateOptions m_options;
    std::unique_ptr<Instance> m_instance;
};

}  // namespace zantir::testing
