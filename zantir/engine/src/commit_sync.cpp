// Commits that share one sync of the online log: written one by one, made
// durable together.
#include "instance_impl.h"

namespace zantir {

ErrorStack Instance::Impl::CommitUnsynced(const std::vector<Insert>& inserts) {
    m_bDeferSync = true;
    ErrorStack s = Commit(inserts);
    m_bDeferSync = false;
    return s;
}

ErrorStack Instance::Impl::SyncRedo() {
    if (m_redoLost) return *m_redoLost;
    if (!m_log.Unsynced()) return ErrorStack{};
    std::vector<std::string> lost;
    ErrorStack s = m_log.Sync(&lost);
    if (!lost.empty()) MarkStale(lost);
    if (!s.ok()) m_redoLost = s;
    return s;
}

ErrorStack Instance::Impl::SyncCommits() {
    ErrorStack s = SyncRedo();
    if (s.ok()) return s;
    // The cache and the dictionary hold commits that the log may not: what
    // the files hold is all there is, as after a crash.
    Abort();
    return s;
}

ErrorStack Instance::CommitUnsynced(const std::vector<Insert>& inserts) {
    return m_pImpl->CommitUnsynced(inserts);
}
ErrorStack Instance::SyncCommits() { return m_pImpl->SyncCommits(); }
bool Instance::HasUnsyncedCommits() const { return m_pImpl->HasUnsyncedCommits(); }

}  // namespace zantir
