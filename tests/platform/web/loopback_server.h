#pragma once
// Loopback HTTP servers for tests: cpp-httplib on 127.0.0.1 with an ephemeral port, served
// from a thread for the life of the object; and a socket that accepts connections and never
// answers. Handlers that stream slowly watch stopping() so the destructor never waits long.

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace hw::testing {

class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer() { stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return server_; }

  /// Binds an ephemeral port and serves from a thread; call after adding the handlers.
  void start() {
    server_.set_keep_alive_max_count(1);  // one request a connection: stop() never waits on an idle one
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    stopping_ = true;
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  bool stopping() const { return stopping_; }
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
};

/// Listens and never accepts: the kernel completes the handshake, the request waits forever.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0)
      throw std::runtime_error("cannot open a silent loopback socket");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

/// Sends `body` one byte per `gap`, until done or the server stops.
inline void serveSlowly(LoopbackServer& owner, httplib::Response& res, std::string body,
                        std::chrono::milliseconds gap) {
  res.set_chunked_content_provider("application/json", [&owner, body, gap](size_t offset, httplib::DataSink& sink) {
    if (offset >= body.size() || owner.stopping()) {
      sink.done();
      return true;
    }
    for (auto waited = std::chrono::milliseconds(0); waited < gap && !owner.stopping();
         waited += std::chrono::milliseconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return sink.write(body.data() + offset, 1);
  });
}

}  // namespace hw::testing
