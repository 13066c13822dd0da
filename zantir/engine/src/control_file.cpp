/*
 * Turns a ControlData into the bytes of a control file and back, and keeps several copies of that
 * file alike. An image is one header block, then the body's length, its CRC-32C and the body;
 * decoding checks these from the outside in before it trusts a field. Encoding and decoding must
 * go through the same fields in the same order, so a change to one needs the matching change to
 * the other. Reading decodes every copy, picks the best and accepts the set only if all are byte
 * for byte equal. Writing raises the version once, encodes once and replaces the copies in list
 * order.
 */
#include "control_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "byte_codec.h"
#include "file_header.h"
#include "file_io.h"
#include "zanchecksum/crc32c.h"
#include "zancommon/atomic_file.h"
#include "zanengine/create_database.h"

namespace zantir {
namespace {

constexpr uint32_t kBodyMagic = 0x4C544E43;  // "CNTL"
// Bounds every count read from a file before its loop runs: 4096 entries pass, 4097 are refused.
constexpr size_t kMaxEntries = 4096;
constexpr size_t kMaxPath = 4096;

ErrorStack IdentifyError(const std::string& path) {
    ErrorStack s = MakeError(err::kControlFileIdentify, "error in identifying control file");
    AddLine(s, err::kControlFileName, "control file: " + QuotePath(path));
    return s;
}

// The engine relies on these when it opens the database: numbered files of a
// usable size, groups with members, exactly one current group.
bool Plausible(const ControlData& d) {
    if (d.dataFiles.empty() || d.logGroups.size() < 2) return false;
    std::set<uint32_t> numbers;
    // A block count includes the header block, so 2 is the smallest file with room for data. A
    // repeated number fails because insert reports that it was already there.
    for (const auto& f : d.dataFiles)
        if (f.number == 0 || !numbers.insert(f.number).second || f.sizeBlocks < 2 || f.path.empty())
            return false;
    std::set<uint32_t> groups;
    int current = 0;
    for (const auto& g : d.logGroups) {
        if (g.group == 0 || !groups.insert(g.group).second || g.members.empty()) return false;
        if (g.sizeBlocks < kMinLogBlocks || g.sizeBlocks > kMaxLogBlocks) return false;
        for (const auto& m : g.members)
            if (m.empty()) return false;
        // The comparison adds 1 or 0, so two current groups give 2 and none gives 0; both are
        // refused below.
        current += g.status == LogStatus::Current;
    }
    return current == 1;
}

// Returns when path was last written, in nanoseconds (0 when unknown).
int64_t ModifiedTime(const std::string& path) {
    // A failed stat gives 0, which ranks the copy as the oldest when all else is equal. As an
    // example, 5 s and 7 ns become 5000000007.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

// The result depends on d alone, so equal contents give equal bytes; ReadControlFiles relies on
// this when it encodes a decoded copy again.
std::vector<uint8_t> EncodeControlFile(const ControlData& d) {
    std::vector<uint8_t> body;
    ByteWriter w(&body);
    w.U32(kBodyMagic);
    w.Str(d.dbName);
    w.U32(d.dbId);
    w.U64(d.version);
    w.U64(d.creationScn);
    w.U8(d.archiveLog ? 1 : 0);
    w.U8(d.cleanlyClosed ? 1 : 0);
    w.U32(d.resetLogsCount);
    w.U64(d.resetLogsScn);
    w.U64(d.checkpointScn);
    w.U64(d.checkpointSequence);
    w.U64(d.pendingCheckpointScn);
    w.U64(d.currentSequence);
    w.U32(d.flags);
    w.U32(static_cast<uint32_t>(d.dataFiles.size()));
    for (const auto& f : d.dataFiles) {
        w.U32(f.number);
        w.Str(f.path);
        w.Str(f.tablespace);
        w.U32(f.sizeBlocks);
        w.U64(f.checkpointScn);
        w.U64(f.creationScn);
    }
    w.U32(static_cast<uint32_t>(d.logGroups.size()));
    for (const auto& g : d.logGroups) {
        w.U32(g.group);
        w.U64(g.sequence);
        w.U64(g.firstScn);
        w.U64(g.nextScn);
        w.U8(static_cast<uint8_t>(g.status));
        w.U8(g.archived ? 1 : 0);
        w.U32(g.sizeBlocks);
        w.U32(static_cast<uint32_t>(g.members.size()));
        for (const auto& m : g.members) w.Str(m);
    }
    w.U8(d.resetLogsRequired ? 1 : 0);
    w.U64(d.recoveredScn);
    // Written only when there are any, so that files from before the list
    // existed read the same.
    if (!d.staleMembers.empty()) {
        w.U32(static_cast<uint32_t>(d.staleMembers.size()));
        for (const auto& m : d.staleMembers) w.Str(m);
    }

    // The header fills this zeroed block in place, while the writer below appends: the length
    // lands at offset kBlockSize, the checksum 4 bytes on and the body 8 bytes on.
    std::vector<uint8_t> out(kBlockSize, 0);
    FileHeader h;
    h.kind = FileKind::Control;
    h.dbName = d.dbName;
    h.dbId = d.dbId;
    h.checkpointScn = d.checkpointScn;
    h.resetLogsCount = d.resetLogsCount;
    h.resetLogsScn = d.resetLogsScn;
    h.creationScn = d.creationScn;
    // The version is stored in the header as well as in the body, and decoding compares the two.
    h.sequence = d.version;
    EncodeHeader(h, out);
    ByteWriter tail(&out);
    tail.U32(static_cast<uint32_t>(body.size()));
    tail.U32(Crc32c(body));
    tail.Bytes(body);
    return out;
}

// Fills *d while it reads, so after a false return *d may be partly overwritten and must not be
// used.
bool DecodeControlFile(std::span<const uint8_t> bytes, ControlData* d) {
    FileHeader h;
    // The size is tested first: the 8 bytes are the length and checksum, and the subspan below
    // needs the whole header block to be there.
    if (bytes.size() < kBlockSize + 8 || !DecodeHeader(bytes, &h) || h.kind != FileKind::Control)
        return false;
    ByteReader frame(bytes.subspan(kBlockSize));
    uint32_t length = frame.U32();
    uint32_t crc = frame.U32();
    auto body = frame.Bytes(length);
    // A length beyond the input yields an empty body and clears ok(), so that is tested before the
    // checksum. Bytes after the body are not looked at here; they show up only when
    // ReadControlFiles encodes the contents again.
    if (!frame.ok() || Crc32c(body) != crc) return false;

    ByteReader r(body);
    if (r.U32() != kBodyMagic) return false;
    d->dbName = r.Str(kMaxNameBytes);
    d->dbId = r.U32();
    d->version = r.U64();
    d->creationScn = r.U64();
    d->archiveLog = r.U8() != 0;
    d->cleanlyClosed = r.U8() != 0;
    d->resetLogsCount = r.U32();
    d->resetLogsScn = r.U64();
    d->checkpointScn = r.U64();
    d->checkpointSequence = r.U64();
    d->pendingCheckpointScn = r.U64();
    d->currentSequence = r.U64();
    d->flags = r.U32();
    uint32_t nFiles = r.U32();
    // A failed read returns 0, which would pass for an empty list if ok() were not tested as well.
    if (!r.ok() || nFiles > kMaxEntries) return false;
    d->dataFiles.clear();
    for (uint32_t i = 0; i < nFiles && r.ok(); ++i) {
        DataFileEntry f;
        f.number = r.U32();
        f.path = r.Str(kMaxPath);
        f.tablespace = r.Str(kMaxNameBytes);
        f.sizeBlocks = r.U32();
        f.checkpointScn = r.U64();
        f.creationScn = r.U64();
        d->dataFiles.push_back(std::move(f));
    }
    uint32_t nGroups = r.U32();
    if (!r.ok() || nGroups > kMaxEntries) return false;
    d->logGroups.clear();
    for (uint32_t i = 0; i < nGroups && r.ok(); ++i) {
        LogGroupEntry g;
        g.group = r.U32();
        g.sequence = r.U64();
        g.firstScn = r.U64();
        g.nextScn = r.U64();
        uint8_t status = r.U8();
        // Fail() ends both loops, and the later ok() test rejects the file, so a status outside
        // the enum never reaches the caller.
        if (status > 3) r.Fail();
        g.status = static_cast<LogStatus>(status);
        g.archived = r.U8() != 0;
        g.sizeBlocks = r.U32();
        uint32_t nMembers = r.U32();
        if (nMembers > kMaxEntries) r.Fail();
        for (uint32_t m = 0; m < nMembers && r.ok(); ++m) g.members.push_back(r.Str(kMaxPath));
        d->logGroups.push_back(std::move(g));
    }
    d->resetLogsRequired = r.U8() != 0;
    d->recoveredScn = r.U64();
    d->staleMembers.clear();
    // Bytes left over at this point can only be the optional stale list. A count of 0 is refused
    // because the encoder leaves an empty list out altogether.
    if (r.ok() && r.Remaining() != 0) {
        uint32_t nStale = r.U32();
        if (nStale == 0 || nStale > kMaxEntries) r.Fail();
        for (uint32_t i = 0; i < nStale && r.ok(); ++i) d->staleMembers.push_back(r.Str(kMaxPath));
    }
    if (!r.ok() || r.Remaining() != 0) return false;
    if (!Plausible(*d)) return false;
    // The header and the body must tell the same story.
    return h.dbId == d->dbId && h.sequence == d->version && h.dbName == d->dbName;
}

ErrorStack ReadControlFiles(const std::vector<std::string>& paths, ControlData* data) {
    if (paths.empty()) return IdentifyError("");
    // Keeps the raw bytes beside the decoded contents, since the copies are compared by bytes and
    // ranked by contents.
    struct Copy {
        std::string path;
        std::vector<uint8_t> bytes;
        ControlData data;
        bool intact = false;   // the bytes are exactly what the contents encode to
        int64_t modified = 0;  // nanoseconds
    };
    std::vector<Copy> copies;
    for (const auto& path : paths) {
        Copy c;
        c.path = path;
        int e = ReadWholeFile(path, kMaxControlFileBytes, &c.bytes);
        if (e != 0) return IdentifyError(path);
        if (!DecodeControlFile(c.bytes, &c.data)) return IdentifyError(path);
        // False when a difference survived decoding, such as extra bytes after the body or a flag
        // stored as 2, which reads as true and is written back as 1.
        c.intact = EncodeControlFile(c.data) == c.bytes;
        c.modified = ModifiedTime(path);
        copies.push_back(std::move(c));
    }
    // The copy taken as the good one: the highest version; among equal ones
    // the intact, then the one furthest on, then the one written last. Every
    // copy that differs from it is reported, that one named first.
    auto older = [](const Copy& a, const Copy& b) {
        const ControlData& x = a.data;
        const ControlData& y = b.data;
        // The first field that differs decides: version 8 beats version 7 even if the latter is
        // intact and was written later. The time counts only when all the others are equal.
        return std::tuple(x.version, a.intact, x.resetLogsCount, x.checkpointScn, x.currentSequence,
                          a.modified) < std::tuple(y.version, b.intact, y.resetLogsCount,
                                                   y.checkpointScn, y.currentSequence, b.modified);
    };
    size_t best = 0;
    // A full tie keeps the copy listed first.
    for (size_t i = 1; i < copies.size(); ++i)
        if (older(copies[best], copies[i])) best = i;
    for (size_t i = 0; i < copies.size(); ++i) {
        // Equal versions are not enough, any differing byte is an error; *data is left untouched
        // in that case.
        if (i == best || copies[i].bytes == copies[best].bytes) continue;
        return MakeError(err::kControlFileInconsistent,
                         "control file " + QuotePath(copies[i].path) + " version " +
                             std::to_string(copies[i].data.version) + " inconsistent with file " +
                             QuotePath(copies[best].path));
    }
    *data = std::move(copies[best].data);
    return ErrorStack{};
}

ErrorStack WriteControlFiles(const std::vector<std::string>& paths, ControlData* data) {
    // Raised before encoding so that every copy carries the new number, and not lowered again on
    // failure. If version 7 becomes 8 and the second of two copies cannot be written, the first
    // holds 8 and the second still 7, which ReadControlFiles reports as the second being
    // inconsistent with the first.
    data->version += 1;
    std::vector<uint8_t> bytes = EncodeControlFile(*data);
    for (const auto& path : paths) {
        // Stops at the first failure, leaving the copies after it as they were.
        if (int e = common::ReplaceFile(path, bytes, kFileMode)) {
            ErrorStack s = MakeError(err::kControlFileWrite, "error in writing control file");
            AddLine(s, err::kControlFileName, "control file: " + QuotePath(path));
            AddLine(s, err::kOsError, ErrorText(e));
            return s;
        }
    }
    return ErrorStack{};
}

}  // namespace zantir
