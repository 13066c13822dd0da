// The instance's Unix socket and the one-thread event loop (epoll) that
// serves every session on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "request_handler.h"
#include "zancommon/error_stack.h"
#include "zancommon/wire.h"

namespace zantir::server {

class SocketServer {
  public:
    // logonTimeoutMs: how long a connection may stay without logging on.
    SocketServer(std::string socketPath, RequestHandler& handler, size_t maxConnections,
                 int logonTimeoutMs);
    ~SocketServer();
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;

    // Binds and listens on the socket (owner-only). Returns 0 or kCannotStart with the cause.
    ErrorStack Listen();
    // Serves until a request ends the server or stopFd becomes readable.
    void Run(int stopFd);

  private:
    using Clock = std::chrono::steady_clock;
    struct Client {
        int fd = -1;
        common::FrameBuffer input;
        std::string output;
        bool closeAfterWrite = false;
        bool outputWatched = false;  // EPOLLOUT is asked for
        Clock::time_point accepted;
        Clock::time_point logonDeadline;
        uint64_t requests = 0;          // handled so far
        Clock::time_point holdUntil{};  // its output waits until then (after a failed logon)
    };
    // Returns true while c's output is held back.
    static bool Held(const Client& c) { return Clock::now() < c.holdUntil; }
    // Sends the output whose hold has ended; drops a client that cannot take it.
    void ReleaseHeld();
    void Accept();
    // Drops the connection that has waited longest without logging on, when it
    // was accepted before notAfter; false when there is none.
    bool DropOldestWithoutLogon(Clock::time_point notAfter);
    // Drops the connections whose logon deadline has passed.
    void DropLateLogons();
    // Returns the poll timeout in milliseconds up to the next deadline, -1 for none.
    int NextTimeoutMs() const;
    // Returns false when the client is to be dropped.
    bool ReadFrom(Client& c, bool* endServer);
    bool WriteTo(Client& c);
    // Sends what c has pending; returns false when the client is to be dropped.
    bool Answer(Client& c);
    void Drop(size_t index);
    void FlushBlocking(Client& c);
    // Returns the index of the client on fd, or the count of clients when none is.
    size_t IndexOf(int fd) const;
    // Waits for reading only, or for writing too while c has output pending.
    void WatchOutput(Client& c, bool pending);
    // Adds or removes the listening socket as accepting pauses and resumes.
    void WatchListening(bool watch);
    // Makes the commits written while serving durable. Returns false when
    // they cannot be (the instance is then aborted).
    bool SettleCommits();
    // Sends the answers of the clients served (fd, kept) this round and reads
    // ahead for a client alone in its round; drops those not kept.
    void AnswerServed(std::vector<std::pair<int, bool>>& served, bool alone, bool* endServer);

    std::string m_strSocketPath;
    RequestHandler& m_handler;
    size_t m_nMaxConnections;
    Clock::duration m_logonTimeout;
    int m_listenFd = -1;
    int m_epollFd = -1;
    bool m_bListenWatched = false;
    Clock::time_point m_acceptPausedUntil;  // after running out of descriptors
    std::vector<Client> m_arrClients;
};

}  // namespace zantir::server
