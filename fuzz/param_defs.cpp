// Feeds the reader of the parameter definitions (params1.dat), then merges
// a fixed parameter file with what it read.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/param_def.h"
#include "config/param_file.h"
#include "fuzz_check.h"
#include "fuzz_files.h"

namespace {

constexpr std::string_view kParamFile =
    "db_name = zntr\n"
    "control_files = (ctl1zntr.zan, ctl2zntr.zan)\n"
    "processes = 30\n"
    "added_flag = TRUE\n";

std::string g_paramPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_paramPath = fuzzing::WriteTempFile("initzntr.zan", kParamFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    config::CParamFile file;
    file.m_strDefsFile = fuzzing::WriteTempFile("params1.dat", text);
    FUZZ_CHECK(file.Load(g_paramPath, true));
    const config::CMapStringToString& settings = file.CollectSettings();
    // Every setting of the file is handed on, defined or added.
    for (const char* name : {"db_name", "control_files", "processes", "added_flag"})
        FUZZ_CHECK(file.m_definitions.Find(name) >= 0);
    FUZZ_CHECK(settings.size() >= 1);

    // Line by line, as the reader takes its pieces.
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        if (auto def = config::CParamDef::FromDefinitionLine(text.substr(begin, end - begin)))
            (void)config::ReadTypeCode(def->m_strName);
        begin = end + 1;
    }
    return 0;
}
