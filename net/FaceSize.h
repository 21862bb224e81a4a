// The side of a character's face picture: the rules make faces of this size
// (game/rules) and network play carries them as rows of this many pixels
// (NetProtocol.h). Header only, so the rules need not link the protocol.
#pragma once

namespace tove_protocol {

constexpr int kFaceSize = 40;

}  // namespace tove_protocol
