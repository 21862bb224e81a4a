// The network play object as the game sees it before network play exists:
// always offline. The main object makes one and ticks it every frame; the
// title's network choice finds nothing to join and comes back at once.
#pragma once

class CDungeonMain;

class CDungeonNetwork {
 public:
  enum Mode { Offline = 0, Host = 1, Client = 2 };

  explicit CDungeonNetwork(CDungeonMain* mainObject) : m_main(mainObject) {}
  virtual ~CDungeonNetwork() = default;
  CDungeonNetwork(const CDungeonNetwork&) = delete;
  CDungeonNetwork& operator=(const CDungeonNetwork&) = delete;

  // 0 offline, 1 host, 2 client: never anything but offline here.
  int mode() const { return Offline; }
  // The per-frame network step: nothing to do offline.
  void update(int frameMs) { (void)frameMs; }
  // Back to offline.
  void reset() {}
  CDungeonMain* mainObject() const { return m_main; }

 private:
  CDungeonMain* m_main;
};
