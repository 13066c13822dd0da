/*
 * Replays redo into data files that stand at different points. Files are added first, each with
 * its checkpoint; log records then change blocks held in memory, which are written out when too
 * many are cached and after each log. Changes a file already holds are skipped by SCN. Headers are
 * marked fuzzy before any block is written.
 */
#include "media_recovery.h"

#include <algorithm>

namespace zantir {

RecoveryRun::RecoveryRun(size_t cacheBlocks)
    : m_nCacheBlocks(cacheBlocks), m_pBlocks(std::make_unique<RecoveryBlocks>(&m_files)) {}

void RecoveryRun::AddFile(const DataFileEntry& entry, const FileHeader& header, File file) {
    m_mapStart[entry.number] = header.checkpointScn;
    // Files laid out by CREATE DATABASE carry no sequence: their redo starts in log 1.
    m_mapSequence[entry.number] = std::max<uint64_t>(1, header.sequence);
    // The run starts from its oldest file: checkpoints 120, 100 and 150 leave 100. The first file
    // sets the value whatever it was before.
    if (m_mapStart.size() == 1 || header.checkpointScn < m_nAppliedScn)
        m_nAppliedScn = header.checkpointScn;
    m_files.Add(entry, header, std::move(file));
}

// Zero can stand for "none yet" because AddFile stores no sequence below 1; a run without files
// returns it.
uint64_t RecoveryRun::FirstSequence() const {
    uint64_t first = 0;
    for (const auto& [number, seq] : m_mapSequence)
        if (first == 0 || seq < first) first = seq;
    return first;
}

uint64_t RecoveryRun::NewestStart() const {
    uint64_t newest = 0;
    for (const auto& [number, scn] : m_mapStart) newest = std::max(newest, scn);
    return newest;
}

uint64_t RecoveryRun::StartScn(uint32_t number) const {
    auto it = m_mapStart.find(number);
    return it == m_mapStart.end() ? 0 : it->second;
}

// A file added at SCN 120 skips changes up to and including 120 and takes those from 121 on.
// Changes to files outside the run are dropped.
ErrorStack RecoveryRun::ApplyOne(uint64_t scn, const ChangeRef& c) {
    auto it = m_mapStart.find(c.file);
    if (it == m_mapStart.end() || scn <= it->second) return ErrorStack{};
    return m_pBlocks->Apply(scn, c);
}

// Blocks are evicted only between records, so one record may take the cache past its limit. The
// maximum keeps the applied SCN from going back.
ErrorStack RecoveryRun::EndRecord(uint64_t scn) {
    m_nAppliedScn = std::max(m_nAppliedScn, scn);
    return m_pBlocks->Cached() > m_nCacheBlocks ? Evict() : ErrorStack{};
}

// After a failed change the rest of the record is passed over, and false tells the reader's walk
// about it.
bool RecoveryRun::ApplyRecord(uint64_t scn, std::span<const uint8_t> payload, ErrorStack* s) {
    ForEachChange(payload, [&](const ChangeRef& c) {
        if (s->ok()) *s = ApplyOne(scn, c);
    });
    if (s->ok()) *s = EndRecord(scn);
    return s->ok();
}

// Failures to apply come back as the result, failures to read through readError; either one skips
// the final write.
ErrorStack RecoveryRun::Apply(LogReader* log, int* readError) {
    ErrorStack s;
    *readError = log->ForEachRecord([&](uint64_t scn, std::span<const uint8_t> payload) {
        return ApplyRecord(scn, payload, &s);
    });
    if (!s.ok() || *readError != 0) return s;
    return WriteBehind();
}

ErrorStack RecoveryRun::ApplyChecked(LogReader* log, LogRead* read, int* readError) {
    ErrorStack s;
    const LogReader::RecordVisit visit = [&](uint64_t scn, std::span<const uint8_t> payload) {
        return ApplyRecord(scn, payload, &s);
    };
    *read = log->CheckRecords(readError, &visit);
    if (!s.ok() || *read != LogRead::Ok) return s;
    return WriteBehind();
}

ErrorStack RecoveryRun::Apply(const LogContents& log) {
    for (const auto& rec : log.records) {
        for (const auto& c : rec.changes) {
            ErrorStack s = ApplyOne(rec.scn, {c.file, c.block, c.offset, c.bytes});
            if (!s.ok()) return s;
        }
        ErrorStack s = EndRecord(rec.scn);
        if (!s.ok()) return s;
    }
    return WriteBehind();
}

// Before the first recovered block reaches a file, its header says so: a
// recovery abandoned half-way must not leave a file that looks consistent.
ErrorStack RecoveryRun::MarkFuzzy() {
    // Set only after every header is rewritten, so a failure part-way makes the next call mark all
    // files again.
    if (m_bFuzzy) return ErrorStack{};
    for (uint32_t number : m_files.Numbers()) {
        FileHeader h = *m_files.Header(number);
        h.flags |= kHeaderFuzzy;
        ErrorStack s = m_files.RewriteHeader(number, h);
        if (!s.ok()) return s;
    }
    m_bFuzzy = true;
    return ErrorStack{};
}

// The file stays marked fuzzy until Finish, which syncs every block written
// before it clears the mark: blocks evicted on the way need no sync of their own.
ErrorStack RecoveryRun::Evict() {
    // The blocks are dropped only after a successful write, since until then memory has the only
    // copy of their changes.
    ErrorStack s = MarkFuzzy();
    if (s.ok()) s = m_pBlocks->WriteOut();
    if (s.ok()) m_pBlocks->Clear();
    return s;
}

// Unlike Evict this keeps the blocks cached for the next log.
ErrorStack RecoveryRun::WriteBehind() {
    if (!m_pBlocks->HasDirty()) return ErrorStack{};
    ErrorStack s = MarkFuzzy();
    if (s.ok()) s = m_pBlocks->WriteOut();
    if (s.ok()) m_files.StartWriteBack();
    return s;
}

ErrorStack RecoveryRun::Flush() {
    ErrorStack s = MarkFuzzy();
    if (s.ok()) s = m_pBlocks->Flush();
    if (s.ok()) m_pBlocks->Clear();
    return s;
}

}  // namespace zantir
