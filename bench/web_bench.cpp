// Cost of the web pump per frame with requests in flight against a loopback peer that accepts
// and never answers (the worst steady case: every pump checks every socket).

#include "platform/log/log.h"
#include "platform/web/web_client.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

int openSilentListener(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) return -1;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

void BM_WebPumpInFlight(benchmark::State& state) {
  hw::log::setConsoleEnabled(false);
  int port = 0;
  const int fd = openSilentListener(port);
  if (fd < 0) {
    state.SkipWithError("no loopback socket");
    return;
  }
  hw::web::WebClient client;
  hw::web::RequestOptions options;
  options.connectTimeoutMs = 600000;
  options.totalTimeoutMs = 600000;
  std::vector<std::shared_ptr<hw::web::WebRequest>> requests;
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/getIp";
  for (int i = 0; i < state.range(0); ++i) requests.push_back(client.get(url, options));
  for (int i = 0; i < 50; ++i) client.pump();  // connected and waiting
  for (auto _ : state) client.pump();
  state.counters["in_flight"] = static_cast<double>(client.inFlight());
  ::close(fd);
}
BENCHMARK(BM_WebPumpInFlight)->Arg(0)->Arg(1)->Arg(10);

}  // namespace
