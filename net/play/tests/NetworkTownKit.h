// What the network town's tests share: a main object with its window and
// input, test characters, and the menu's enabled entries.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/tests/GameTestKit.h"
#include "net/play/DungeonNetwork.h"

namespace network_town_test {

// The values of the entries that can be chosen on the menu's first page.
inline std::vector<int> EnabledValues(CDungeonSelect* menu) {
  std::vector<int> out;
  if (menu == nullptr) return out;
  for (std::size_t i = 0; i < menu->values[0].size(); ++i)
    if (menu->flags[0][i] == 0) out.push_back(menu->values[0][i]);
  return out;
}

inline Count_Ptr<CDungeonCharacter> Chara(const std::string& name) {
  Count_Ptr<CDungeonCharacter> c(new CDungeonCharacter(true));
  c->setCharaName(name);
  c->setName(name);
  return c;
}

// The game's network object as a host on 127.0.0.1, on a port of the
// system's choosing, with the game's character `index` registered.
inline bool HostWithRegistered(CDungeonMain& game, int index) {
  CDungeonNetwork& net = *game.getNetwork();
  net.setBindAddress(0x7F000001);
  net.listenPort = 0;
  return net.startServer() && net.registerCharacter(index);
}

// Runs the body with a main object of type Main (window made, input set,
// focused) in a fresh game folder; with dataDir, the folder's "data" is
// that folder's (the generated data).
template <class Main = CDungeonMain, class Body>
void WithGame(Body body, const char* dataDir = nullptr) {
  tove_game_test::RunWithMain<Main>(VideoDisplayFormat::RGB565,
                                    [&](tove_game_test::ScriptedApp& app, Main& game, CManualTimeSource&) {
                                      if (dataDir != nullptr)
                                        std::filesystem::create_directory_symlink(
                                            std::filesystem::path(dataDir) / "data", "data");
                                      game.applyScreenMode();
                                      game.m_input.Set(new CDungeonInput(&game));
                                      app.focus();
                                      body(app, game);
                                    });
}

}  // namespace network_town_test
