// Feeds the readers of an instance parameter file (init<SID>.zan): the
// program's, merged with a fixed set of definitions, and the platform's, both
// as a file and as the start-up text the program hands the instance.
#include "config/param_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "zancommon/param_text.h"

namespace {

// Definitions as params1.dat gives them: name, type code, class word.
constexpr std::string_view kDefinitions =
    "db_name 2 FIXED\n"
    "control_files 2 FIXED\n"
    "processes 3 CHANGE\n"
    "log_archive_start 1 CHANGE\n"
    "db_block_buffers 3 CHANGE\n";

std::string g_defsPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_defsPath = fuzzing::WriteTempFile("params1.dat", kDefinitions);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzzing::WriteTempFile("initfuzz.zan", text);

    config::CParamFile file;
    file.m_strDefsFile = g_defsPath;
    FUZZ_CHECK(file.Load(path, true));
    const config::CMapStringToString& settings = file.CollectSettings();
    for (const auto& [name, value] : settings) FUZZ_CHECK(file.m_definitions.Find(name) >= 0);

    std::vector<zantir::common::ParamFileProblem> problems;
    const zantir::common::ParamList params = zantir::common::ParseParameterFile(text, &problems);
    // What the program hands the instance at start-up, read back as the instance reads it.
    zantir::common::ParamList startup;
    for (const auto& [name, value] : settings) startup.emplace_back(name, value);
    zantir::common::ParamList parsed;
    (void)zantir::common::ParseParameterText(zantir::common::FormatParameterText(startup), &parsed);
    (void)zantir::common::ParseParameterText(text, &parsed);
    (void)params;
    return 0;
}
