// One session's channel to its zantird: request out, reply in, bounded in time.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "zancommon/protocol.h"
#include "zancommon/wire.h"

namespace zantir::client {

enum class ConnectResult { Connected, NoInstance, Refused, Failed };

class Connection {
  public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects to the socket at path. Returns NoInstance when nothing listens
    // there, Refused when access is denied.
    ConnectResult Connect(const std::string& path);
    // Sends msg and waits for the reply. Returns the reply, or kEndOfChannel in its error when the
    // server went away, answered garbage or did not answer in time; the connection is then closed.
    common::ReplyMsg Call(const common::RequestMsg& msg);
    // Waits (bounded) until the server closes its end; used after it was told
    // to end, so that its socket and lock are gone when this returns.
    void WaitForClose();
    // Returns the user of the process that listens at the other end, nullopt
    // when the system does not tell (or no channel is open).
    std::optional<uid_t> PeerUser() const;
    // Closes the channel.
    void Close();
    // Returns true while the channel is usable.
    bool IsOpen() const { return m_fd >= 0; }

  private:
    common::ReplyMsg Lost(std::string_view why);
    // Makes a blocking read of the channel give up after ms; false when the
    // system refuses.
    bool BoundReads(int ms);
    int m_fd = -1;
    int m_nReadBoundMs = 0;  // the channel's read timeout; 0: none
    common::FrameBuffer m_input;
};

// Returns the bound of one call in milliseconds (ZANTIR_CALL_TIMEOUT seconds,
// default 120).
int CallTimeoutMs();

}  // namespace zantir::client
