// A new, closed database of a few small files in a temporary folder.
#pragma once

#include <string>

#include "tests/support/temp_folder.h"
#include "zancommon/param_text.h"
#include "zanengine/create_database.h"

namespace zantir::server {

// The constructor does all the work, and callers check ok() before using the files: it stays false
// when there is no folder or when CreateDatabase fails. Copies are ruled out because two objects
// would share one folder.
class TempDatabase {
  public:
    TempDatabase() : m_strDir(m_folder.Path()) {
        if (m_strDir.empty()) return;
        CreateOptions options;
        options.dbName = "zantir";
        options.controlFiles = {m_strDir + "/ctl1zntr.zan", m_strDir + "/ctl2zntr.zan"};
        options.dataFiles = {{m_strDir + "/sys1zntr.zan", "SYSTEM", 64},
                             {m_strDir + "/usr1zntr.zan", "USERS", 64}};
        options.logGroups = {{1, {m_strDir + "/log1zntr.zan"}, 256 * 1024},
                             {2, {m_strDir + "/log2zntr.zan"}, 256 * 1024}};
        m_bOk = CreateDatabase(options).ok();
        // Names the same two control files as the options above, here as one bracketed,
        // comma-separated value.
        m_arrParams = {
            {"db_name", "zantir"},
            {"control_files", "(" + m_strDir + "/ctl1zntr.zan," + m_strDir + "/ctl2zntr.zan)"},
            {"my_own_setting", "42"}};
    }
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    bool ok() const { return m_bOk; }
    const std::string& Dir() const { return m_strDir; }
    const common::ParamList& Params() const { return m_arrParams; }
    // Builds a new object on each call, so a test can change its parameters without affecting
    // another's.
    Parameters EngineParams() const {
        Parameters p;
        for (const auto& [n, v] : m_arrParams) p.Set(n, v);
        return p;
    }

  private:
    // Must stay declared before m_strDir, which is initialised from it.
    testsupport::TempFolder m_folder;  // removed with the database's files at the end
    std::string m_strDir;
    bool m_bOk = false;
    common::ParamList m_arrParams;
};

}  // namespace zantir::server
