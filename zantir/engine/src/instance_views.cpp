// The views of an instance: v$database, dba_data_files, v$logfile, v$log.
#include "instance_impl.h"

namespace zantir {
namespace {

// Unused leaves the switch for the last return, so a value outside the enumeration reads as UNUSED
// too. Without a default label a compiler can warn when a new status is not handled.
const char* StatusText(LogStatus s) {
    switch (s) {
        case LogStatus::Current:
            return "CURRENT";
        case LogStatus::Active:
            return "ACTIVE";
        case LogStatus::Inactive:
            return "INACTIVE";
        case LogStatus::Unused:
            break;
    }
    return "UNUSED";
}

}  // namespace

// In the Started state a default DatabaseInfo goes back and m_control is not consulted.
DatabaseInfo Instance::Impl::Database() const {
    DatabaseInfo d;
    if (m_state == InstanceState::Started) return d;
    d.name = m_control.dbName;
    d.dbId = m_control.dbId;
    d.logMode = LogMode();
    d.checkpointScn = m_control.checkpointScn;
    // Unless the database is open, the current SCN equals the checkpoint SCN.
    d.currentScn = m_state == InstanceState::Open ? m_nCurrentScn : m_control.checkpointScn;
    d.resetLogsCount = m_control.resetLogsCount;
    return d;
}

std::string Instance::Impl::LogMode() const {
    return m_control.archiveLog ? "ARCHIVELOG" : "NOARCHIVELOG";
}

// Checkpoints come from the control file's entries, not from the file headers. The cast precedes
// the multiplication, so sizes past 4 GiB come out whole.
std::vector<DataFileInfo> Instance::Impl::DataFiles() const {
    std::vector<DataFileInfo> out;
    for (const auto& e : m_control.dataFiles)
        out.push_back({e.number, e.path, e.tablespace,
                       static_cast<uint64_t>(e.sizeBlocks) * kBlockSize, e.checkpointScn,
                       "AVAILABLE"});
    return out;
}

// STALE wins when a member is both stale and invalid; an empty status means neither.
std::vector<LogMemberInfo> Instance::Impl::LogMembers() const {
    std::vector<LogMemberInfo> out;
    for (const auto& g : m_control.logGroups)
        for (const auto& m : g.members)
            out.push_back({g.group, m,
                           IsStale(m)                        ? "STALE"
                           : m_setInvalidMembers.contains(m) ? "INVALID"
                                                             : ""});
    return out;
}

// The size is that of one member, not the sum over the group.
std::vector<LogGroupInfo> Instance::Impl::LogGroups() const {
    std::vector<LogGroupInfo> out;
    for (const auto& g : m_control.logGroups)
        out.push_back({g.group, g.sequence, g.firstScn,
                       static_cast<uint64_t>(g.sizeBlocks) * kBlockSize,
                       static_cast<uint32_t>(g.members.size()), g.archived, StatusText(g.status)});
    return out;
}

}  // namespace zantir
