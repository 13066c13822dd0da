// Feeds the engine's readers of data files: the input is a data file image
// (header and block checksums put right unless stored as 0xFFFFFFFF), opened
// as the instance opens a data file, its used blocks verified, its dictionary
// loaded as from a SYSTEM file and the rows of every table in it read.
#include <cstdint>
#include <string>
#include <vector>

#include "buffer_cache.h"
#include "data_file_set.h"
#include "dictionary.h"
#include "engine_seals.h"
#include "file_io.h"
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "row_codec.h"
#include "table_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zantir;
    std::vector<uint8_t> bytes(data, data + size);
    fuzzing::SealHeader(bytes);
    fuzzing::SealDataBlocks(bytes);
    const std::string path = fuzzing::WriteTempFile("sys1.zan", bytes.data(), bytes.size());

    // The checks the instance makes before it adds a data file to its set.
    File file;
    FUZZ_CHECK(file.Open(path, false) == 0);
    std::vector<uint8_t> head(kBlockSize);
    FileHeader header;
    if (file.ReadAt(0, head) != 0 || !DecodeHeader(head, &header) || header.kind != FileKind::Data)
        return 0;
    if (header.fileNumber == 0 || header.sizeBlocks < 2 ||
        file.Size() < static_cast<int64_t>(header.sizeBlocks) * kBlockSize)
        return 0;
    DataFileEntry entry;
    entry.number = header.fileNumber;
    entry.path = path;
    entry.tablespace = header.tablespace;
    entry.sizeBlocks = header.sizeBlocks;
    entry.checkpointScn = header.checkpointScn;
    DataFileSet files;
    files.Add(entry, header, std::move(file));
    const ErrorStack verified = files.VerifyBlocks(entry.number);
    FUZZ_CHECK(verified.ok() || !verified.lines.empty());

    BufferCache cache(&files, kMinCacheBlocks);
    Transaction tx(&cache);
    Dictionary dict;
    if (!LoadDictionary(&tx, entry.number, &dict).ok()) return 0;
    for (const TableDef& table : dict.tables) {
        if (table.file != entry.number) continue;
        std::vector<std::vector<uint8_t>> rows;
        if (!ReadRows(&tx, table, entry.sizeBlocks, &rows).ok()) continue;
        for (const auto& stored : rows) {
            Row row;
            if (DecodeRow(stored, table.columns.size(), &row))
                FUZZ_CHECK(row.size() == table.columns.size());
        }
    }
    return 0;
}
