#include "socket_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "zancommon/wire.h"

namespace zantir::server {
namespace {

ErrorStack CannotListen(const std::string& path, std::string_view why) {
    ErrorStack e = CatalogError(err::kCannotStart);
    e.lines.push_back(FormatZanLine(err::kRunFolder, "socket '" + path + "': " + std::string(why)));
    return e;
}

// How long a reply may wait for a slow reader before its session is dropped.
constexpr int kFinalFlushMs = 5000;
constexpr size_t kMaxPendingOutput = 64u << 20;
// Requests a session alone in its round may have served one after another
// before the others are looked at again.
constexpr int kReadsAhead = 8;
// How long accepting waits when the process has no descriptor left and no
// connection without logon can give one back.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);
// A connection that has not logged on this long after it was accepted gives
// its descriptor to a newcomer when descriptors run out; an honest client
// logs on at once.
constexpr auto kLogonGrace = std::chrono::seconds(2);

// Returns the frame of reply, or of an error when reply is too large for one frame.
std::string ReplyFrame(const common::ReplyMsg& reply) {
    std::string frame = common::EncodeReply(reply);
    if (frame.size() <= common::kMaxFrameBytes + 4) return frame;
    common::ReplyMsg refused;
    refused.error = CatalogError(err::kQueryTooLarge);
    refused.error.lines.push_back(FormatZanLine(
        err::kQueryTooLarge, "the answer would take " + std::to_string(frame.size() - 4) +
                                 " bytes, more than the " + std::to_string(common::kMaxFrameBytes) +
                                 " one call returns"));
    return common::EncodeReply(refused);
}

}  // namespace

SocketServer::SocketServer(std::string socketPath, RequestHandler& handler, size_t maxConnections,
                           int logonTimeoutMs)
    : m_strSocketPath(std::move(socketPath)),
      m_handler(handler),
      m_nMaxConnections(maxConnections),
      m_logonTimeout(std::chrono::milliseconds(logonTimeoutMs)) {
    // Answers leave only after their round's commits are synced (SettleCommits),
    // so the commits of a round share one sync.
    m_handler.SetGroupCommit(true);
}

SocketServer::~SocketServer() {
    for (auto& c : m_arrClients) ::close(c.fd);
    if (m_epollFd >= 0) ::close(m_epollFd);
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_strSocketPath.c_str());
    }
}

ErrorStack SocketServer::Listen() {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (m_strSocketPath.size() >= sizeof addr.sun_path)
        return CannotListen(m_strSocketPath, "path too long");
    std::memcpy(addr.sun_path, m_strSocketPath.c_str(), m_strSocketPath.size() + 1);
    // The caller holds the instance lock, so a socket left here is stale.
    ::unlink(m_strSocketPath.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return CannotListen(m_strSocketPath, std::strerror(errno));
    mode_t old = ::umask(077);
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int err = errno;
    ::umask(old);
    if (rc != 0 || ::chmod(m_strSocketPath.c_str(), 0600) != 0 || ::listen(fd, 64) != 0) {
        if (rc == 0) err = errno;
        ::close(fd);
        return CannotListen(m_strSocketPath, std::strerror(err));
    }
    m_epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epollFd < 0) {
        err = errno;
        ::close(fd);
        ::unlink(m_strSocketPath.c_str());
        return CannotListen(m_strSocketPath, std::strerror(err));
    }
    m_listenFd = fd;
    return {};
}

size_t SocketServer::IndexOf(int fd) const {
    size_t i = 0;
    while (i < m_arrClients.size() && m_arrClients[i].fd != fd) ++i;
    return i;
}

void SocketServer::WatchOutput(Client& c, bool pending) {
    if (c.outputWatched == pending) return;
    epoll_event ev{};
    ev.events = pending ? (EPOLLIN | EPOLLOUT) : EPOLLIN;
    ev.data.fd = c.fd;
    if (::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, c.fd, &ev) == 0) c.outputWatched = pending;
}

void SocketServer::WatchListening(bool watch) {
    if (m_listenFd < 0 || m_bListenWatched == watch) return;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = m_listenFd;
    if (::epoll_ctl(m_epollFd, watch ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, m_listenFd, &ev) == 0)
        m_bListenWatched = watch;
}

bool SocketServer::DropOldestWithoutLogon(Clock::time_point notAfter) {
    size_t oldest = m_arrClients.size();
    for (size_t i = 0; i < m_arrClients.size(); ++i) {
        const Client& c = m_arrClients[i];
        if (c.accepted > notAfter || m_handler.IsLoggedOn(c.fd)) continue;
        if (oldest == m_arrClients.size() || c.accepted < m_arrClients[oldest].accepted) oldest = i;
    }
    if (oldest == m_arrClients.size()) return false;
    Drop(oldest);
    return true;
}

void SocketServer::DropLateLogons() {
    const auto now = Clock::now();
    for (size_t i = m_arrClients.size(); i-- > 0;)
        if (m_arrClients[i].logonDeadline <= now && !m_handler.IsLoggedOn(m_arrClients[i].fd))
            Drop(i);
}

int SocketServer::NextTimeoutMs() const {
    std::optional<Clock::time_point> next;
    for (const auto& c : m_arrClients)
        if (!m_handler.IsLoggedOn(c.fd) && (!next || c.logonDeadline < *next))
            next = c.logonDeadline;
    if (m_acceptPausedUntil > Clock::now() && (!next || m_acceptPausedUntil < *next))
        next = m_acceptPausedUntil;
    for (const auto& c : m_arrClients)
        if (!c.output.empty() && Held(c) && (!next || c.holdUntil < *next)) next = c.holdUntil;
    if (!next) return -1;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(ms + 1, 0, 60 * 1000));
}

void SocketServer::Accept() {
    for (;;) {
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            // Out of descriptors (the kernel says so whether or not a connection
            // waits): one that has long failed to log on gives its own back;
            // without one, accepting pauses instead of spinning on a listening
            // socket that stays readable.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                if (DropOldestWithoutLogon(Clock::now() - kLogonGrace)) continue;
                m_acceptPausedUntil = Clock::now() + kAcceptBackoff;
            }
            return;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
            ::close(fd);
            continue;
        }
        // Beyond the sessions the instance serves, a few more connections are
        // read and answered with 20. When all places are taken, the connection
        // that has waited longest without logging on makes room, so that idle
        // connections never keep the administrator out.
        const auto now = Clock::now();
        if (m_arrClients.size() >= m_nMaxConnections && !DropOldestWithoutLogon(now)) {
            ::close(fd);
            continue;
        }
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) {
            ::close(fd);
            continue;
        }
        m_handler.OpenSession(fd, cred.uid);
        m_arrClients.push_back(Client{fd, {}, {}, false, false, now, now + m_logonTimeout});
    }
}

bool SocketServer::ReadFrom(Client& c, bool* endServer) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return false;
        }
        c.input.Append(std::string_view(buf, static_cast<size_t>(n)));
        if (c.input.Size() > common::kMaxFrameBytes + 4 + sizeof buf) return false;
        // What arrives later is polled for again: no read that only says "nothing".
        if (static_cast<size_t>(n) < sizeof buf) break;
    }
    for (;;) {
        if (c.closeAfterWrite) return true;
        std::string payload;
        auto st = c.input.Take(&payload);
        if (st == common::FrameStatus::NeedMore) return true;
        if (st == common::FrameStatus::Bad) return false;
        auto msg = common::DecodeRequest(payload);
        if (!msg) return false;  // a malformed frame ends this session only
        AfterReply after = AfterReply::Continue;
        common::ReplyMsg reply = m_handler.Handle(c.fd, *msg, &after);
        ++c.requests;
        c.output += ReplyFrame(reply);
        if (const auto hold = m_handler.ReplyHold(c.fd); hold.count() > 0)
            c.holdUntil = Clock::now() + hold;
        // A client that sends without reading its answers is not served further.
        if (c.output.size() > kMaxPendingOutput) return false;
        if (after == AfterReply::EndSession) c.closeAfterWrite = true;
        if (after == AfterReply::EndServer) {
            // No one may connect any more; this caller gets its answer, then the end.
            WatchListening(false);
            ::close(m_listenFd);
            m_listenFd = -1;
            ::unlink(m_strSocketPath.c_str());
            FlushBlocking(c);
            *endServer = true;
            return true;
        }
    }
}

void SocketServer::FlushBlocking(Client& c) {
    while (!c.output.empty()) {
        pollfd p{c.fd, POLLOUT, 0};
        int n = ::poll(&p, 1, kFinalFlushMs);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !WriteTo(c)) return;
    }
}

bool SocketServer::Answer(Client& c) {
    if (Held(c)) return true;
    if (!c.output.empty()) return WriteTo(c);
    return !c.closeAfterWrite;
}

bool SocketServer::WriteTo(Client& c) {
    while (!c.output.empty()) {
        ssize_t n = ::send(c.fd, c.output.data(), c.output.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            return false;
        }
        c.output.erase(0, static_cast<size_t>(n));
    }
    return !c.closeAfterWrite;
}

void SocketServer::ReleaseHeld() {
    for (size_t i = m_arrClients.size(); i-- > 0;) {
        Client& c = m_arrClients[i];
        if (c.output.empty() || c.outputWatched || Held(c)) continue;
        if (!Answer(c))
            Drop(i);
        else
            WatchOutput(c, !c.output.empty());
    }
}

void SocketServer::Drop(size_t index) {
    ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, m_arrClients[index].fd, nullptr);
    m_handler.CloseSession(m_arrClients[index].fd);
    ::close(m_arrClients[index].fd);
    m_arrClients.erase(m_arrClients.begin() + static_cast<long>(index));
}

bool SocketServer::SettleCommits() {
    if (!m_handler.CommitsUnsynced()) return true;
    return m_handler.SyncCommits().ok();
}

void SocketServer::AnswerServed(std::vector<std::pair<int, bool>>& served, bool alone,
                                bool* endServer) {
    for (auto& [fd, keep] : served) {
        const size_t i = IndexOf(fd);
        if (i == m_arrClients.size()) continue;
        Client& c = m_arrClients[i];
        keep = keep && Answer(c);
        // A client alone in its round mostly sends its next request while its
        // answer is taken in: read on at once rather than wait to be told.
        for (int ahead = 0;
             keep && alone && ahead < kReadsAhead && c.output.empty() && !c.closeAfterWrite;
             ++ahead) {
            const uint64_t before = c.requests;
            keep = ReadFrom(c, endServer);
            if (*endServer) return;
            if (c.requests == before) break;
            keep = keep && SettleCommits() && Answer(c);
        }
        if (!keep)
            Drop(i);
        else
            WatchOutput(c, !c.output.empty() && !Held(c));
    }
}

void SocketServer::Run(int stopFd) {
    if (m_epollFd < 0) return;
    epoll_event stop{};
    stop.events = EPOLLIN;
    stop.data.fd = stopFd;
    if (::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, stopFd, &stop) != 0) return;
    std::vector<epoll_event> events;
    std::vector<std::pair<int, bool>> served;  // each client read this round, and whether kept
    for (;;) {
        // While accepting pauses the listening socket is not watched.
        WatchListening(Clock::now() >= m_acceptPausedUntil);
        // Room for every client at once, so that all commits ready together share one sync.
        events.resize(std::max<size_t>(64, m_arrClients.size() + 2));
        int n = ::epoll_wait(m_epollFd, events.data(), static_cast<int>(events.size()),
                             NextTimeoutMs());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (n == 0) {
            ReleaseHeld();
            DropLateLogons();
            continue;
        }
        bool accept = false, endServer = false;
        served.clear();
        for (int k = 0; k < n; ++k) {
            const epoll_event& e = events[static_cast<size_t>(k)];
            if (e.data.fd == stopFd) return;
            if (e.data.fd == m_listenFd) {
                accept = true;
                continue;
            }
            const size_t i = IndexOf(e.data.fd);
            if (i == m_arrClients.size()) continue;
            bool keep = true;
            if (e.events & (EPOLLIN | EPOLLHUP | EPOLLERR))
                keep = ReadFrom(m_arrClients[i], &endServer);
            if (endServer) return;
            served.emplace_back(e.data.fd, keep);
        }
        // No answer of the round leaves before the commits in it are on disk;
        // when they cannot be, the instance is gone and so are their sessions.
        if (!SettleCommits())
            for (auto& entry : served) entry.second = false;
        AnswerServed(served, n == 1, &endServer);
        if (endServer) return;
        // Accepted after the clients were served: a drop above may have made room,
        // and the new ones are waited for from the next round on.
        if (accept && m_listenFd >= 0) Accept();
        ReleaseHeld();
        DropLateLogons();
    }
}

}  // namespace zantir::server
