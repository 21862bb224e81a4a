// Network input: bytes as a peer sends them, cut into receives of varying
// size, through the socket layer's line buffer (with its line-length limit),
// the host's request accounting and the client's line reading, and every
// message through the recognisers and field parsers of both sides.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "net/NetProtocol.h"
#include "platform/fs/Codepage.h"
#include "net/socket/TCPSocket.h"

using namespace tove_protocol;
using TamselTools::CTCPSocket;

namespace {

// A broken property is a crash for the fuzzer; the line tells which.
void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "net_lines_fuzz: check failed at line %d\n", line);
  std::abort();
}

// The last character of a text is not one the trimming takes: a single
// byte up to the bound (a stray lead byte keeps the CR after it).
bool EndsTrimmed(const std::string& s) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < s.size(); i += platform::fs::CharLength(s, i)) last = i;
  return s.empty() || platform::fs::CharLength(s, last) == 2 || static_cast<unsigned char>(s[last]) > kTrimBound;
}

std::size_t CountLf(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

void Message(const std::string& message) {
  ClassifyHostMessage(message);
  ClientMessage kind = ClassifyClientMessage(message);
  IsClientBattleMessage(kind);
  MessageBody(message);

  RegistrationAnswer answer = ParseRegistrationAnswer(message);
  if (answer.kind == RegistrationAnswer::kAccepted) Check(answer.slot >= 0 && answer.slot < kMaxPartySlots);

  BattleMessage battle;
  if (ParseBattleMessage(message, battle)) {
    // What parses is rebuilt byte for byte (canonical numbers only).
    const std::string again = MakeBattleMessage(battle.text, battle.a, battle.b, battle.c, battle.d);
    BattleMessage second;
    Check(ParseBattleMessage(again, second));
    Check(second.a == battle.a && second.d == battle.d && second.text == battle.text);
  }
  BattleCommand command;
  if (ParseBattleCommand(message, command)) {
    Check(command.member >= 0 && command.member < kMaxPartySlots);
    Check(command.target >= 0 && command.target <= 4);
  }
  if (kind == ClientMessage::kTransfer) {
    const std::string rest = message.substr(3);
    int slot = 0;
    IsTransferEnd(rest, slot);
    std::uint32_t pixels[kFaceSize];
    if (ParseFaceRow(rest, pixels)) Check(MakeFaceRow(pixels).size() == kFaceRowBytes);
  }
  // Whatever a peer sent, relaying it cannot add lines to a block. The
  // lists are kept from message to message (their strings keep their room):
  // a list made anew for every message of every input costs more than the
  // checks themselves.
  static std::deque<std::string> two(2);
  static std::deque<std::string> one(1);
  two[0] = message;
  two[1] = message;
  one[0] = message;
  Check(CountLf(MakeReplyBlock(two)) == 7);
  // The head's address comes from the settings, not from a peer: its first
  // bytes (with any CR or LF the fuzzer put there) are enough to try it.
  Check(CountLf(MakeRequestBlock(MakeRequestHead(message.substr(0, 256), 9348), one)) == 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the sizes of the receives (1..256 bytes, as the poll
  // thread takes at most 256 per cycle).
  const std::size_t chunk = 1 + data[0];
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string buffer;
  buffer.reserve(input.size());
  int requestsSeen = 0;
  int repliesOwed = 0;
  bool dropped = false;
  // The line being received, kept up chunk by chunk as the socket does; a
  // search of the whole buffer checks it where the input ends.
  std::size_t partial = 0;
  for (std::size_t at = 0; at < input.size() && !dropped; at += chunk) {
    const std::string_view added = std::string_view(input).substr(at, chunk);
    buffer.append(added);
    partial = CTCPSocket::PartialLineLength(partial, added);
    if (partial > CTCPSocket::kMaxLineBytes) {
      Check(partial == CTCPSocket::PartialLineLength(buffer));
      buffer.resize(buffer.size() - partial);
      partial = 0;
      dropped = true;
    }
    std::string line;
    while (CTCPSocket::TakeLine(buffer, line)) {
      Check(line.find('\n') == std::string::npos);
      std::string message;
      if (ReadHostLine(line, requestsSeen, repliesOwed, message) == HostLine::kMessage) Message(message);
      Check(requestsSeen >= 0 && repliesOwed >= 0);
      if (ReadClientLine(line, message)) {
        Check(EndsTrimmed(message));
        Message(message);
      }
    }
    // What is left is the line being received, and nothing else.
    Check(partial == buffer.size());
  }
  Check(partial == CTCPSocket::PartialLineLength(buffer));
  while (TakeOwedReply(repliesOwed)) {
  }
  int counter = 0;
  for (std::size_t i = 0; i < input.size() && i < 64; ++i) {
    // One "n" per frame at most: long frames leave the rest in the counter.
    const bool due = KeepAliveStep(counter, static_cast<unsigned char>(input[i]) * 8);
    Check(counter >= 0 && (due || counter <= kKeepAliveIntervalMs));
  }
  return 0;
}
