// A new, closed database of a few small files in a temporary folder.
#pragma once

#include <filesystem>
#include <string>

#include "zancommon/param_text.h"
#include "zanengine/create_database.h"

namespace zantir::server {

class TempDatabase {
 public:
  TempDatabase() {
    char tmpl[] = "/tmp/zaninst-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return;
    m_strDir = tmpl;
    CreateSpec spec;
    spec.dbName = "zantir";
    spec.controlFiles = {m_strDir + "/ctl1zntr.zan", m_strDir + "/ctl2zntr.zan"};
    spec.dataFiles = {{m_strDir + "/sys1zntr.zan", "SYSTEM", 64}, {m_strDir + "/usr1zntr.zan", "USERS", 64}};
    spec.logGroups = {{1, {m_strDir + "/log1zntr.zan"}, 256 * 1024}, {2, {m_strDir + "/log2zntr.zan"}, 256 * 1024}};
    m_bOk = CreateDatabase(spec).ok();
    m_arrParams = {{"db_name", "zantir"},
                   {"control_files", "(" + m_strDir + "/ctl1zntr.zan," + m_strDir + "/ctl2zntr.zan)"},
                   {"my_own_setting", "42"}};
  }
  ~TempDatabase() {
    if (!m_strDir.empty()) std::filesystem::remove_all(m_strDir);
  }
  TempDatabase(const TempDatabase&) = delete;
  TempDatabase& operator=(const TempDatabase&) = delete;

  bool ok() const { return m_bOk; }
  const std::string& Dir() const { return m_strDir; }
  const common::ParamList& Params() const { return m_arrParams; }
  Parameters EngineParams() const {
    Parameters p;
    for (const auto& [n, v] : m_arrParams) p.Set(n, v);
    return p;
  }

 private:
  std::string m_strDir;
  bool m_bOk = false;
  common::ParamList m_arrParams;
};

}  // namespace zantir::server
