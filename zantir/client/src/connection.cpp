/*
 * Carries framed requests and replies over one Unix stream socket, a single request at a time.
 * Connect opens the descriptor that the other methods work on, and Call sends one encoded request,
 * then collects bytes in the input buffer until a whole reply frame comes out. A failed exchange
 * goes through Lost, which closes the channel and hands back an error reply, so callers learn of
 * it from the reply and from IsOpen. The descriptor, the cached read timeout and the input buffer
 * belong to one connection and are reset together in Close.
 */
#include "connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "zancommon/install.h"
#include "zancommon/wire.h"

namespace zantir::client {

using common::ReplyMsg;

// The whole text must be a number from 1 to 86399, so the product stays within an int. "30" gives
// 30000, while "30s", "0" and "86400" fall back to 120000.
int CallTimeoutMs() {
    if (auto v = common::EnvValue("ZANTIR_CALL_TIMEOUT")) {
        char* end = nullptr;
        long secs = std::strtol(v->c_str(), &end, 10);
        if (end != v->c_str() && *end == '\0' && secs > 0 && secs < 86400)
            return static_cast<int>(secs * 1000);
    }
    return 120 * 1000;
}

Connection::~Connection() { Close(); }

// Can be called repeatedly. The cached timeout must go with the descriptor: a new socket starts
// without one, and a stale value would make BoundReads skip setting it. Leftover bytes would be
// read as the start of the next channel's reply.
void Connection::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_nReadBoundMs = 0;
    m_input.Clear();
}

ConnectResult Connection::Connect(const std::string& path) {
    Close();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // One byte of sun_path is kept for the terminator that the copy below includes.
    if (path.size() >= sizeof addr.sun_path) return ConnectResult::Failed;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return ConnectResult::Failed;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Saved first, because close may change errno.
        int err = errno;
        ::close(fd);
        if (err == ENOENT || err == ECONNREFUSED || err == ENOTDIR)
            return ConnectResult::NoInstance;
        if (err == EACCES || err == EPERM) return ConnectResult::Refused;
        return ConnectResult::Failed;
    }
    m_fd = fd;
    return ConnectResult::Connected;
}

std::optional<uid_t> Connection::PeerUser() const {
    if (m_fd < 0) return std::nullopt;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

// Closes before reporting, since Call takes the first frame it finds: a reply arriving late would
// pass for the answer to the next request.
ReplyMsg Connection::Lost(std::string_view why) {
    Close();
    ReplyMsg r;
    r.error = CatalogError(err::kEndOfChannel);
    r.error.lines.push_back(FormatZanLine(err::kEndOfChannel, why));
    return r;
}

bool Connection::BoundReads(int ms) {
    if (ms == m_nReadBoundMs) return true;
    // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return false;
    m_nReadBoundMs = ms;
    return true;
}

ReplyMsg Connection::Call(const common::RequestMsg& msg) {
    if (m_fd < 0) return Lost("the session has no channel to the instance");
    const int bound = CallTimeoutMs();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound);
    auto msLeft = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Clamped at 0, because poll takes a negative timeout as waiting forever.
        return static_cast<int>(std::max<long long>(0, left.count()));
    };
    std::string out = common::EncodeRequest(msg);
    // A logon's frame holds the password: wiped however the call ends.
    struct FrameWipe {
        std::string& frame;
        bool secret;
        ~FrameWipe() {
            if (secret) explicit_bzero(frame.data(), frame.size());
        }
    } wipe{out, msg.type == common::Request::Logon};
    size_t sent = 0;
    // A request mostly fits the socket's buffer at once: the wait for room
    // comes only when it does not.
    while (sent < out.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE in the calling
        // process. MSG_DONTWAIT keeps a full buffer from blocking here, so that the wait happens
        // in poll under the deadline.
        ssize_t w = ::send(m_fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            sent += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return Lost("the instance closed the channel");
        pollfd p{m_fd, POLLOUT, 0};
        int n = ::poll(&p, 1, msLeft());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Lost("no answer from the instance in time");
    }
    // The first read waits in recv itself, bounded by the socket's timeout,
    // which is the call's whole bound as it starts now: one system call less
    // than a poll before it. The rest of a long answer is waited for in poll,
    // up to the deadline.
    bool first = BoundReads(bound);
    for (;;) {
        std::string payload;
        // Asked before each read, as a frame may arrive in several pieces and only a complete one
        // ends the loop.
        auto st = m_input.Take(&payload);
        if (st == common::FrameStatus::Bad) return Lost("malformed answer from the instance");
        if (st == common::FrameStatus::Frame) {
            auto reply = common::DecodeReply(payload);
            if (!reply) return Lost("malformed answer from the instance");
            return std::move(*reply);
        }
        if (!first) {
            pollfd p{m_fd, POLLIN, 0};
            int n = ::poll(&p, 1, msLeft());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Lost("no answer from the instance in time");
        }
        char buf[65536];
        ssize_t r = ::recv(m_fd, buf, sizeof buf, 0);
        // Only the first read can run out the socket timeout. If a signal interrupts it, later
        // rounds use poll with the time left rather than starting the full bound again.
        const bool timedOut = first && r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        first = false;
        if (timedOut) return Lost("no answer from the instance in time");
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) return Lost("the instance closed the channel");
        m_input.Append(std::string_view(buf, static_cast<size_t>(r)));
    }
}

void Connection::WaitForClose() {
    if (m_fd < 0) return;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(CallTimeoutMs());
    char buf[4096];
    // Incoming data is read and dropped until recv returns 0, the peer's close. Polling in 200 ms
    // slices has the deadline checked regularly; when it passes, this end is closed all the same.
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_fd, POLLIN, 0};
        int n = ::poll(&p, 1, 200);
        if (n < 0 && errno != EINTR) break;
        if (n > 0) {
            ssize_t r = ::recv(m_fd, buf, sizeof buf, 0);
            if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) break;
        }
    }
    Close();
}

}  // namespace zantir::client
