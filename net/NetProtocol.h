// The wire format of network play: lines of Shift-JIS text over TCP, framed
// as HTTP HEAD requests (client to host) and their replies (host to client),
// so that a client may sit behind an HTTP proxy.
//
// A message travels as one header line "X-D: " + message + CR LF. The client
// sends every message it queued since its last block in one request block:
//
//   HEAD http://<server address>:<server port>/ HTTP/1.1
//   Host: <server address>:<server port>
//   Connection: Keep-Alive
//   X-D: <message>            (one per message, oldest first)
//   <empty line>
//
// and asks at least every 750 ms (the keep-alive message "n"), which gives the
// host a request to answer. The host answers each ended request block with
// one reply block, at most one per host frame:
//
//   HTTP/1.1 200
//   Server: QuillMarsh
//   Content-Type: text/html
//   Connection: Keep-Alive
//   X-D: <message>            (every message queued for that client; maybe none)
//   <empty line>
//
// Receivers split at LF and cut trailing bytes of value 31 or less (the CR
// and other control bytes; blanks stay). The first three bytes of a message
// name its kind. This file builds the blocks and recognises every kind; the
// host and client objects act on them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "net/FaceSize.h"

namespace tove_protocol {

constexpr int kDefaultHostPort = 9348;
constexpr int kDefaultProxyPort = 8080;
// A client that has nothing to say still sends "n" this often.
constexpr int kKeepAliveIntervalMs = 750;
constexpr int kMaxPartySlots = 4;
constexpr int kMaxClients = 15;
// Faces travel as kFaceSize rows of kFaceSize pixels (net/FaceSize.h).
// Bytes of one face row line: "PC" and six hexadecimal digits per pixel.
constexpr std::size_t kFaceRowBytes = 2 + 6 * kFaceSize;
// Receivers cut trailing bytes up to this value.
constexpr unsigned char kTrimBound = 31;

constexpr const char* kMessageHeader = "X-D: ";

// Message texts of fixed kinds.
constexpr const char* kKeepAlive = "n";
constexpr const char* kRegisterRequest = "ch:";
constexpr const char* kRegisterRefused = "ch:4";
constexpr const char* kPartyDisbanded = "ch:5";
constexpr const char* kTurnStart = "bs:";
constexpr const char* kBattleWon = "be:0";
constexpr const char* kPartyWipedOut = "be:1";
constexpr const char* kRewardsPaid = "be:2";
constexpr const char* kQuestEnded = "o0:";

// --- building blocks ------------------------------------------------------------

// The request line, the Host line and the Connection line that start every
// request block of a client. The request line is the same whether the TCP
// connection goes to the host or to a proxy. Control bytes in the address are
// left out (they would end the line early).
std::string MakeRequestHead(const std::string& serverAddress, int serverPort);
// requestHead, one "X-D: " line per message in order, the empty line.
std::string MakeRequestBlock(const std::string& requestHead, const std::deque<std::string>& messages);
// The reply block carrying the messages (possibly none).
std::string MakeReplyBlock(const std::deque<std::string>& messages);
// "X-D: " + message + CR LF. A message never holds CR or LF: any there would
// split it into lines of their own (another request could be forged that
// way), so they are left out.
std::string MakeMessageLine(const std::string& message);

// --- reading ----------------------------------------------------------------------

// What one received line means to the host.
enum class HostLine {
  kBlockEnd,      // empty line that ended an open request: one reply more is owed
  kRequestStart,  // "HEAD " line
  kMessage,       // "X-D: " line; the message is handed out at once
  kIgnored,       // anything else (other headers, those a proxy adds; an
                  // empty line without an open request)
};

// Applies the host's framing to one line as ReadLine gave it (the CR still
// on it): trailing bytes up to 31 are cut, then the counters of the
// connection are kept. For kMessage, message receives the text after "X-D: ".
HostLine ReadHostLine(std::string line, int& requestsSeen, int& repliesOwed, std::string& message);

// The client's reading of one received line: true when it is an "X-D: "
// line, with message = the text after it, trailing bytes up to 31 cut.
bool ReadClientLine(const std::string& line, std::string& message);

// After the lines of a frame: true (and one owed reply less) when the host is
// to send a reply block to that connection now.
bool TakeOwedReply(int& repliesOwed);

// Kinds of the messages a host receives, tested in this order.
enum class HostMessage {
  kKeepAlive,      // == "n"
  kChat,           // "ms:" + text
  kBattleCommand,  // "cm:" + fields
  kRegister,       // == "ch:"
  kTransfer,       // "dt:" + line
  kUnknown,
};
HostMessage ClassifyHostMessage(const std::string& message);

// Kinds of the messages a client receives, tested in this order.
enum class ClientMessage {
  kBattleMessage,  // "b0:" + fields
  kTurnStart,      // == "bs:"
  kBattleEnd,      // "be:" + digit
  kQuestEnd,       // == "o0:"
  kQuestStart,     // "o1:" + map name
  kChat,           // "ms:" + text
  kTransfer,       // "dt:" + line
  kRegistration,   // "ch:" + at least one byte
  kUnknown,
};
ClientMessage ClassifyClientMessage(const std::string& message);

// True for the kinds that wait in the client's command queue for its battle
// ("b0:", "bs:", "be:", "o0:").
bool IsClientBattleMessage(ClientMessage kind);

// The text after the three kind bytes ("" when the message is shorter).
std::string MessageBody(const std::string& message);

// --- registration -------------------------------------------------------------------

// The host's answer to a registration: a slot number 0..3, refused (4),
// disbanded (5). Any other byte after "ch:" names nothing.
struct RegistrationAnswer {
  enum Kind { kAccepted, kRefused, kDisbanded, kInvalid } kind = kInvalid;
  int slot = -1;  // 0..3 for kAccepted
};
RegistrationAnswer ParseRegistrationAnswer(const std::string& message);
// "ch:" + n for a slot number 0..3 (and the fixed 4 and 5).
std::string MakeRegistrationAnswer(int code);

// --- chat, quests -----------------------------------------------------------------------

std::string MakeChat(const std::string& text);            // "ms:" + text
std::string MakeQuestStart(const std::string& mapName);   // "o1:" + map name

// --- battle ---------------------------------------------------------------------------------

// "b0:" + a + " " + b + " " + c + " " + d + " " + text.
std::string MakeBattleMessage(const std::string& text, int a, int b, int c, int d);
struct BattleMessage {
  int a = 0, b = 0, c = 0, d = 0;
  std::string text;
};
// False when the four integers are not there.
bool ParseBattleMessage(const std::string& message, BattleMessage& out);

// "cm:0 " + member + " " + command + " " + target.
std::string MakeBattleCommand(int member, int command, int target);
struct BattleCommand {
  int member = 0;   // 0-based party position 0..3
  int command = 0;  // command id
  int target = 0;   // target position; values below 0 or above 4 count as 0
};
// False when a field is missing or the member is not a party position.
bool ParseBattleCommand(const std::string& message, BattleCommand& out);

// --- character transfer -----------------------------------------------------------------------

// "dt:" + line: one line of a transfer (a text-block line, the empty line
// that ends the block, or a face row).
std::string MakeTransferLine(const std::string& line);
// "dt:ch:" + slot: the end of a transfer.
std::string MakeTransferEnd(int slot);
// For the rest after "dt:": true when it ends a transfer ("ch:" and at least
// one more byte); slot = that byte - '0' (not checked: the reader of the
// transfer decides whether the sender may write that slot).
bool IsTransferEnd(const std::string& rest, int& slot);

// A face row: "PC" and the 40 pixels left to right, each as six lower-case
// hexadecimal digits RRGGBB (the 32-bit pixel value without its top byte).
std::string MakeFaceRow(const std::uint32_t* pixels);
// False unless the line is exactly such a row; pixels get 0x00RRGGBB.
bool ParseFaceRow(const std::string& line, std::uint32_t* pixels);

// --- keep-alive -------------------------------------------------------------------------------------

// Adds a frame's elapsed milliseconds to the counter; true (and 750 taken
// off) when it went past 750, i.e. "n" is to be queued this frame. At most
// one per frame.
bool KeepAliveStep(int& counterMs, int elapsedMs);

}  // namespace tove_protocol
