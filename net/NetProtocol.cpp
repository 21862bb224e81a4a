/*
 * Builds and reads the text lines that two peers exchange inside HTTP-shaped blocks. A sender puts
 * a short tag such as "ms:" or "b0:" before its content, and the block makers wrap each message in
 * a header line and close the block with an empty line. The receiver feeds lines to ReadHostLine
 * or ReadClientLine, classifies the extracted message by its tag, then hands it to the matching
 * parser. Nothing here touches a socket or keeps state: the request, reply and keep-alive counters
 * belong to the caller and are passed by reference.
 */
#include "net/NetProtocol.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "toveSDK/frame/StringHelpers.h"

namespace tove_protocol {
namespace {

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }


// Reads a signed decimal number at pos (ASCII digits only); moves pos past it.
bool ReadInt(const std::string& s, std::size_t& pos, int& value) {
  // Work on a copy of the position, so that a failed read leaves both pos and value as they were.
  std::size_t p = pos;
  bool negative = false;
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) {
    negative = s[p] == '-';
    ++p;
  }
  std::size_t digits = p;
  long long v = 0;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
    v = v * 10 + (s[p] - '0');
    // Checked after each digit, so v cannot overflow however long the number is. 2147483647 passes
    // and 2147483648 fails; the same limit holds for negatives, so -2147483648 is refused too.
    if (v > 0x7FFFFFFFLL) return false;
    ++p;
  }
  // A lone sign or no digit at all is not a number.
  if (p == digits) return false;
  value = static_cast<int>(negative ? -v : v);
  pos = p;
  return true;
}

bool ReadBlank(const std::string& s, std::size_t& pos) {
  if (pos >= s.size() || s[pos] != ' ') return false;
  ++pos;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Returns the request line and headers without the closing empty line; MakeRequestBlock adds that
// after the messages.
std::string MakeRequestHead(const std::string& serverAddress, int serverPort) {
  std::string target;
  // Room for the colon and the longest int, a sign and ten digits.
  target.reserve(serverAddress.size() + 12);
  for (char c : serverAddress) {
    // The cast keeps bytes above 127 from comparing as negative where char is signed.
    if (static_cast<unsigned char>(c) > kTrimBound) target += c;
  }
  target += ':';
  target += std::to_string(serverPort);
  // HTTP/1.1 requires Host; strict proxies refuse a request without it.
  constexpr std::string_view kStart = "HEAD http://", kHost = "/ HTTP/1.1\r\nHost: ",
                             kEnd = "\r\nConnection: Keep-Alive\r\n";
  std::string head;
  head.reserve(kStart.size() + kHost.size() + kEnd.size() + 2 * target.size());
  head += kStart;
  head += target;
  head += kHost;
  head += target;
  head += kEnd;
  return head;
}

namespace {

// The message's line as it goes out, appended to `out`.
void AppendMessageLine(std::string& out, const std::string& message) {
  out += kMessageHeader;
  for (char c : message) {
    // A line break inside a message would split it, and two in a row would read as the empty line
    // that ends the block.
    if (c != '\r' && c != '\n') out += c;
  }
  out += "\r\n";
}

// Room for the lines of `messages` after `head` and the block's empty line:
// a relayed block is made in one allocation, not one per message.
std::string BlockStart(std::string_view head, const std::deque<std::string>& messages) {
  std::size_t size = head.size() + 2;
  for (const std::string& m : messages) size += std::char_traits<char>::length(kMessageHeader) + m.size() + 2;
  std::string block;
  block.reserve(size);
  block += head;
  return block;
}

}  // namespace

std::string MakeMessageLine(const std::string& message) {
  std::string line;
  line.reserve(std::char_traits<char>::length(kMessageHeader) + message.size() + 2);
  AppendMessageLine(line, message);
  return line;
}

// The empty line must come last: it is what makes ReadHostLine count the request as complete.
std::string MakeRequestBlock(const std::string& requestHead, const std::deque<std::string>& messages) {
  std::string block = BlockStart(requestHead, messages);
  for (const std::string& m : messages) AppendMessageLine(block, m);
  block += "\r\n";
  return block;
}

std::string MakeReplyBlock(const std::deque<std::string>& messages) {
  std::string block = BlockStart(
      "HTTP/1.1 200\r\n"
      "Server: QuillMarsh\r\n"
      "Content-Type: text/html\r\n"
      "Connection: Keep-Alive\r\n",
      messages);
  for (const std::string& m : messages) AppendMessageLine(block, m);
  block += "\r\n";
  return block;
}

// Takes one line of the incoming stream. A HEAD line opens a request and the next empty line
// closes it, moving one count from requestsSeen to repliesOwed, which TakeOwedReply later uses up.
// message is written only when kMessage is returned.
HostLine ReadHostLine(std::string line, int& requestsSeen, int& repliesOwed, std::string& message) {
  StrTrimRight(line, kTrimBound);
  if (line.empty()) {
    // An empty line with no open request must not create a reply debt.
    if (requestsSeen <= 0) return HostLine::kIgnored;
    --requestsSeen;
    ++repliesOwed;
    return HostLine::kBlockEnd;
  }
  if (StartsWith(line, "HEAD ")) {
    ++requestsSeen;
    return HostLine::kRequestStart;
  }
  if (StartsWith(line, kMessageHeader)) {
    // The 5 skips the header and has to stay equal to the length of kMessageHeader.
    message.assign(line, 5, std::string::npos);
    return HostLine::kMessage;
  }
  return HostLine::kIgnored;
}

bool ReadClientLine(const std::string& line, std::string& message) {
  if (!StartsWith(line, kMessageHeader)) return false;
  message.assign(line, 5, std::string::npos);
  StrTrimRight(message, kTrimBound);
  return true;
}

// Call once before each reply block; false means no finished request is waiting for an answer.
bool TakeOwedReply(int& repliesOwed) {
  if (repliesOwed <= 0) return false;
  --repliesOwed;
  return true;
}

HostMessage ClassifyHostMessage(const std::string& message) {
  if (message == kKeepAlive) return HostMessage::kKeepAlive;
  if (StartsWith(message, "ms:")) return HostMessage::kChat;
  if (StartsWith(message, "cm:")) return HostMessage::kBattleCommand;
  if (message == kRegisterRequest) return HostMessage::kRegister;
  if (StartsWith(message, "dt:")) return HostMessage::kTransfer;
  return HostMessage::kUnknown;
}

ClientMessage ClassifyClientMessage(const std::string& message) {
  if (StartsWith(message, "b0:")) return ClientMessage::kBattleMessage;
  if (message == kTurnStart) return ClientMessage::kTurnStart;
  if (StartsWith(message, "be:")) return ClientMessage::kBattleEnd;
  if (message == kQuestEnded) return ClientMessage::kQuestEnd;
  if (StartsWith(message, "o1:")) return ClientMessage::kQuestStart;
  if (StartsWith(message, "ms:")) return ClientMessage::kChat;
  if (StartsWith(message, "dt:")) return ClientMessage::kTransfer;
  // The code character after the tag is required, as ParseRegistrationAnswer reads it at index 3.
  if (StartsWith(message, "ch:") && message.size() >= 4) return ClientMessage::kRegistration;
  return ClientMessage::kUnknown;
}

bool IsClientBattleMessage(ClientMessage kind) {
  return kind == ClientMessage::kBattleMessage || kind == ClientMessage::kTurnStart ||
         kind == ClientMessage::kBattleEnd || kind == ClientMessage::kQuestEnd;
}

// Drops the three-character tag: "ms:hello" gives "hello", and a bare "ms:" gives an empty string.
std::string MessageBody(const std::string& message) { return message.size() > 3 ? message.substr(3) : std::string(); }

RegistrationAnswer ParseRegistrationAnswer(const std::string& message) {
  RegistrationAnswer answer;
  if (!StartsWith(message, "ch:") || message.size() < 4) return answer;
  const char c = message[3];
  // The digits 0 to 3 carry the slot itself, so "ch:2" means accepted in slot 2, while 4 and 5 are
  // refusals without a slot. Other characters leave the answer at its defaults.
  if (c >= '0' && c <= '3') {
    answer.kind = RegistrationAnswer::kAccepted;
    answer.slot = c - '0';
  } else if (c == '4') {
    answer.kind = RegistrationAnswer::kRefused;
  } else if (c == '5') {
    answer.kind = RegistrationAnswer::kDisbanded;
  }
  return answer;
}

std::string MakeRegistrationAnswer(int code) { return "ch:" + std::to_string(code); }

std::string MakeChat(const std::string& text) { return "ms:" + text; }
std::string MakeQuestStart(const std::string& mapName) { return "o1:" + mapName; }

std::string MakeBattleMessage(const std::string& text, int a, int b, int c, int d) {
  return "b0:" + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d) +
         " " + text;
}

// Reads what MakeBattleMessage writes: "b0:1 2 3 4 hi there" gives the numbers 1 to 4 and the text
// "hi there". The text comes last, so it may contain blanks. out changes only on success.
bool ParseBattleMessage(const std::string& message, BattleMessage& out) {
  if (!StartsWith(message, "b0:")) return false;
  std::size_t pos = 3;
  BattleMessage m;
  if (!ReadInt(message, pos, m.a) || !ReadBlank(message, pos) || !ReadInt(message, pos, m.b) ||
      !ReadBlank(message, pos) || !ReadInt(message, pos, m.c) || !ReadBlank(message, pos) ||
      !ReadInt(message, pos, m.d)) {
    return false;
  }
  // The blank before the text; a message that ends after d has an empty text.
  if (pos < message.size()) {
    if (!ReadBlank(message, pos)) return false;
    m.text = message.substr(pos);
  }
  out = m;
  return true;
}

std::string MakeBattleCommand(int member, int command, int target) {
  return "cm:0 " + std::to_string(member) + " " + std::to_string(command) + " " + std::to_string(target);
}

// The first number is required but its value is ignored; MakeBattleCommand writes 0 there.
bool ParseBattleCommand(const std::string& message, BattleCommand& out) {
  if (!StartsWith(message, "cm:")) return false;
  std::size_t pos = 3;
  int zero = 0;
  BattleCommand c;
  if (!ReadInt(message, pos, zero) || !ReadBlank(message, pos) || !ReadInt(message, pos, c.member) ||
      !ReadBlank(message, pos) || !ReadInt(message, pos, c.command) || !ReadBlank(message, pos) ||
      !ReadInt(message, pos, c.target)) {
    return false;
  }
  // The member indexes the party: refuse what is not a position.
  if (c.member < 0 || c.member >= kMaxPartySlots) return false;
  // Unlike a bad member, a target outside 0 to 4 does not reject the command but falls back to 0.
  if (c.target < 0 || c.target > 4) c.target = 0;
  out = c;
  return true;
}

std::string MakeTransferLine(const std::string& line) { return "dt:" + line; }
// Nested tags: once MessageBody has removed "dt:", the remaining "ch:2" is what IsTransferEnd
// recognises.
std::string MakeTransferEnd(int slot) { return "dt:ch:" + std::to_string(slot); }

bool IsTransferEnd(const std::string& rest, int& slot) {
  if (!StartsWith(rest, "ch:") || rest.size() < 4) return false;
  slot = rest[3] - '0';
  return true;
}

std::string MakeFaceRow(const std::uint32_t* pixels) {
  std::string row = "PC";
  row.reserve(kFaceRowBytes);
  // Six digits and the terminator fit because the mask below drops the top byte; 0x00FF8000
  // becomes "ff8000".
  char hex[8];
  for (int x = 0; x < kFaceSize; ++x) {
    std::snprintf(hex, sizeof hex, "%06x", static_cast<unsigned>(pixels[x] & 0xFFFFFFu));
    row += hex;
  }
  return row;
}

bool ParseFaceRow(const std::string& line, std::uint32_t* pixels) {
  if (line.size() != kFaceRowBytes || !StartsWith(line, "PC")) return false;
  // Decoded into a local row first, so a bad digit halfway leaves the caller's pixels untouched.
  std::uint32_t values[kFaceSize];
  for (int x = 0; x < kFaceSize; ++x) {
    std::uint32_t v = 0;
    for (int k = 0; k < 6; ++k) {
      // Pixel x starts at 2 + 6 * x, after "PC". The last index read is 2 + 6 * 39 + 5 = 241,
      // which the length check above has to cover.
      int h = HexValue(line[2 + 6 * x + k]);
      if (h < 0) return false;
      v = (v << 4) | static_cast<std::uint32_t>(h);
    }
    values[x] = v;
  }
  for (int x = 0; x < kFaceSize; ++x) pixels[x] = values[x];
  return true;
}

// Returns true when a keep-alive is due. Only one interval is subtracted, so the surplus counts
// towards the next one, and after a long pause successive calls can each return true. A counter
// exactly at the interval is not yet due.
bool KeepAliveStep(int& counterMs, int elapsedMs) {
  counterMs += elapsedMs;
  if (counterMs <= kKeepAliveIntervalMs) return false;
  counterMs -= kKeepAliveIntervalMs;
  return true;
}

}  // namespace tove_protocol
