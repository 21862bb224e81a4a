// Network play with the real play object: the host's frame with 15
// connected clients chatting beside the same frame with none, and a battle
// turn's round trip (a client's command in, the host's turn start out),
// directly and through a real proxy (squid on loopback).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "net/play/DungeonNetwork.h"
#include "net/testing/MiniHost.h"
#include "platform/socket/testing/SquidProxy.h"

using tove_net_test::PumpUntil;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
using CharacterList = std::vector<Count_Ptr<CDungeonCharacter>>;

struct Host {
  CharacterList characters;
  CDungeonNetwork net{&characters};
  bool Start() {
    net.setBindAddress(kLoopback);
    net.listenPort = 0;
    return net.startServer();
  }
};

struct Client {
  explicit Client(std::uint32_t address) { net.serverLink.socket->SetBindAddress(address, 0); }
  CharacterList characters;
  CDungeonNetwork net{&characters};
};

// One host frame (the per-frame step of the game's main object) with n
// clients that each send a chat line every 50 ms from a thread of their own.
void BM_HostFrame_ChattingClients(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Host host;
  if (!host.Start()) {
    state.SkipWithError("cannot listen on loopback");
    return;
  }
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < n; ++i) {
    clients.push_back(std::make_unique<Client>(kLoopback + 1 + i));
    Client& c = *clients.back();
    c.net.serverAddress = "127.0.0.1";
    c.net.serverPort = host.net.getListeningPort();
    if (!c.net.connect()) {
      state.SkipWithError("cannot connect on loopback");
      return;
    }
  }
  if (!PumpUntil([&] { return host.net.clientCount() == static_cast<std::size_t>(n); },
                 [&] { host.net.update(16); }, 10000)) {
    state.SkipWithError("clients did not log in");
    return;
  }
  std::atomic<bool> stop{false};
  std::thread chatter([&] {
    int line = 0;
    while (!stop.load()) {
      for (auto& c : clients) {
        c->net.sendChat("こんにちは " + std::to_string(line++), false);
        c->net.update(50);
        std::string m;
        while (c->net.popMessage(m)) {
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::string m;
  for (auto _ : state) {
    host.net.update(16);
    state.PauseTiming();
    while (host.net.popMessage(m)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.ResumeTiming();
  }
  stop = true;
  chatter.join();
  state.counters["clients"] = static_cast<double>(host.net.clientCount());
}
BENCHMARK(BM_HostFrame_ChattingClients)->Arg(0)->Arg(15)->Unit(benchmark::kMicrosecond)->Iterations(300);

// A client's battle command reaches the host, then the host's "bs:" reaches
// the client (it rides on the client's next request: up to one keep-alive).
void TurnRoundTrip(benchmark::State& state, bool throughProxy) {
  SquidProxy squid;
  if (throughProxy && !squid.Start()) {
    state.SkipWithError(("no proxy: " + squid.Error()).c_str());
    return;
  }
  Host host;
  if (!host.Start()) {
    state.SkipWithError("cannot listen on loopback");
    return;
  }
  Client client(kLoopback + 1);
  client.net.serverAddress = "127.0.0.1";
  client.net.serverPort = host.net.getListeningPort();
  client.net.useProxy = throughProxy;
  client.net.proxyAddress = "127.0.0.1";
  client.net.proxyPort = throughProxy ? squid.Port() : 0;
  if (!client.net.connect()) {
    state.SkipWithError("cannot connect");
    return;
  }
  auto frame = [&] {
    host.net.update(16);
    client.net.update(16);
  };
  if (!PumpUntil([&] { return host.net.clientCount() == 1; }, frame, 10000)) {
    state.SkipWithError("no log-in");
    return;
  }
  // Slot 0 belongs to the client's address (the proxy's, when it goes
  // through one).
  PartySlot slot;
  slot.owner = SlotOwner(static_cast<std::int32_t>(host.net.clients.begin()->first), 1);
  host.net.partySlots.push_back(slot);
  for (auto _ : state) {
    client.net.sendTextLines("cm:0 0 0 0");
    bool ok = PumpUntil([&] { return !host.net.GameCommandQueue.empty(); }, frame, 5000);
    host.net.GameCommandQueue.clear();
    host.net.broadcast("bs:");
    ok = ok && PumpUntil([&] { return !client.net.GameCommandQueue.empty(); }, frame, 5000);
    client.net.GameCommandQueue.clear();
    if (!ok) {
      state.SkipWithError("no round trip within 5 s");
      break;
    }
  }
}
void BM_BattleTurnRoundTrip_Direct(benchmark::State& state) { TurnRoundTrip(state, false); }
void BM_BattleTurnRoundTrip_ThroughProxy(benchmark::State& state) { TurnRoundTrip(state, true); }
BENCHMARK(BM_BattleTurnRoundTrip_Direct)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BattleTurnRoundTrip_ThroughProxy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
