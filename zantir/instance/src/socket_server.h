// The instance's Unix socket and the one-thread poll loop that serves every
// session on it.
#pragma once

#include <string>
#include <vector>

#include "request_handler.h"
#include "zancommon/error_stack.h"

namespace zantir::server {

class SocketServer {
 public:
  SocketServer(std::string socketPath, RequestHandler& handler, size_t maxConnections);
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  // Binds and listens on the socket (owner-only). Returns 0 or 9301 with the cause.
  common::ErrorStack Listen();
  // Serves until a request ends the server or stopFd becomes readable.
  void Run(int stopFd);

 private:
  struct Client {
    int fd = -1;
    std::string input;
    std::string output;
    bool closeAfterWrite = false;
  };
  void Accept();
  // Returns false when the client is to be dropped.
  bool ReadFrom(Client& c, bool* endServer);
  bool WriteTo(Client& c);
  void Drop(size_t index);
  void FlushBlocking(Client& c);

  std::string m_strSocketPath;
  RequestHandler& m_handler;
  size_t m_nMaxConnections;
  int m_listenFd = -1;
  std::vector<Client> m_arrClients;
};

}  // namespace zantir::server
