// Network play: the time a line takes from client to host and back, directly
// and through a real proxy (squid on loopback), beside the same exchange over
// plain sockets without the poll thread's 50 ms cycle; and the processor time
// the poll thread costs while sockets sit idle.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "net/testing/MiniHost.h"
#include "platform/socket/Socket.h"
#include "platform/socket/testing/SquidProxy.h"

using namespace tove_net_test;

namespace {

// One exchange: a request block with one chat line, the host's frames until
// it answered, the client's until the reply block is in.
void RoundTrip(benchmark::State& state, MiniHost& host, MiniClient& client) {
  for (auto _ : state) {
    const std::size_t before = client.replies.size();
    host.Queue("ms:pong");
    client.Send({"ms:ping"});
    bool ok = PumpUntil([&] { return client.replies.size() > before; },
                        [&] {
                          host.Frame();
                          client.Frame();
                        },
                        5000);
    if (!ok) {
      state.SkipWithError("no reply within 5 s");
      break;
    }
  }
}

void BM_LineRoundTrip_Direct(benchmark::State& state) {
  MiniHost host;
  MiniClient client;
  if (!host.Listen() || !client.Connect("127.0.0.1", host.Port(), "127.0.0.1", host.Port())) {
    state.SkipWithError("cannot connect on loopback");
    return;
  }
  RoundTrip(state, host, client);
}
BENCHMARK(BM_LineRoundTrip_Direct)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LineRoundTrip_ThroughProxy(benchmark::State& state) {
  SquidProxy squid;
  if (!squid.Start()) {
    state.SkipWithError(("no proxy: " + squid.Error()).c_str());
    return;
  }
  MiniHost host;
  MiniClient client;
  if (!host.Listen() || !client.Connect("127.0.0.1", squid.Port(), "127.0.0.1", host.Port())) {
    state.SkipWithError("cannot connect to the proxy");
    return;
  }
  RoundTrip(state, host, client);
}
BENCHMARK(BM_LineRoundTrip_ThroughProxy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same bytes over plain sockets, answered by a thread that
// polls without sleeping: what the network itself costs on loopback.
void BM_LineRoundTrip_PlainSockets(benchmark::State& state) {
  SOCKET listener = tove_winsock::socket();
  tove_winsock::bind(listener, 0x7F000001, 0);
  tove_winsock::listen(listener, 2);
  SOCKET client = tove_winsock::socket();
  if (tove_winsock::connect(client, 0x7F000001, tove_winsock::localport(listener)) != 0) {
    state.SkipWithError("cannot connect on loopback");
    return;
  }
  SOCKET server = INVALID_SOCKET;
  while (server == INVALID_SOCKET) server = tove_winsock::accept(listener, nullptr, nullptr);
  std::atomic<bool> stop{false};
  const std::string reply = tove_protocol::MakeReplyBlock({"ms:pong"});
  std::thread echo([&] {
    std::string got;
    char buf[512];
    while (!stop.load()) {
      int n = tove_winsock::recv(server, buf, sizeof buf);
      if (n <= 0) continue;
      got.append(buf, static_cast<std::size_t>(n));
      if (got.find("\r\n\r\n") != std::string::npos) {
        got.clear();
        tove_winsock::send(server, reply.data(), reply.size());
      }
    }
  });
  const std::string request =
      tove_protocol::MakeRequestBlock(tove_protocol::MakeRequestHead("127.0.0.1", 9348), {"ms:ping"});
  for (auto _ : state) {
    tove_winsock::send(client, request.data(), request.size());
    std::string got;
    char buf[512];
    while (got.find("\r\n\r\n") == std::string::npos) {
      int n = tove_winsock::recv(client, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
  }
  stop = true;
  echo.join();
  for (SOCKET s : {client, server, listener}) tove_winsock::closesocket(s);
}
BENCHMARK(BM_LineRoundTrip_PlainSockets)->Unit(benchmark::kMicrosecond)->UseRealTime();

double ProcessCpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time of the poll thread with n idle connections (n/2 pairs of
// our own sockets) plus the listener, over half a second of wall time in
// which this thread only sleeps. Reported as a share of one core.
void BM_PollThreadCpu_IdleSockets(benchmark::State& state) {
  const int sockets = static_cast<int>(state.range(0));
  auto server = std::make_unique<TamselTools::CServerSocket>();
  server->SetBindAddress(0x7F000001, 0);
  server->Listen();
  std::vector<std::unique_ptr<TamselTools::CTCPSocket>> clients;
  std::vector<Count_Ptr<TamselTools::CTCPSocket>> accepted;
  for (int i = 0; i < sockets / 2; ++i) {
    clients.push_back(std::make_unique<TamselTools::CTCPSocket>());
    clients.back()->Connect("127.0.0.1", server->GetLocalPort());
  }
  // The listener takes one connection per 50 ms cycle.
  PumpUntil([&] { return server->GetAcceptedCount() == sockets / 2; }, nullptr, 5000);
  while (server->GetAcceptedCount() > 0) accepted.push_back(server->TakeAccepted());
  double busy = 0;
  double wall = 0;
  for (auto _ : state) {
    const double cpu0 = ProcessCpuSeconds();
    auto t0 = TestClock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double seconds = std::chrono::duration<double>(TestClock::now() - t0).count();
    busy += ProcessCpuSeconds() - cpu0;
    wall += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["live_sockets"] = static_cast<double>(TamselTools::GetLiveSocketCount());
  state.counters["cpu_percent_of_a_core"] = wall > 0 ? 100.0 * busy / wall : 0;
}
BENCHMARK(BM_PollThreadCpu_IdleSockets)->Arg(0)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
