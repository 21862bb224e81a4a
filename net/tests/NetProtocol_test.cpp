// The wire format: blocks byte for byte, the host's request accounting, and
// the recognition of every message kind on both sides.
#include "net/NetProtocol.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NetProtocol;

namespace {

// --- blocks ---------------------------------------------------------------------------

TEST(NetProtocolBlocks, RequestHeadNamesTheServerTwice) {
  // The head holds no empty line: it is the reusable front of a request, and MakeRequestBlock adds
  // the message lines and the empty line that ends the block.
  EXPECT_EQ(MakeRequestHead("192.168.0.10", 9348),
            "HEAD http://192.168.0.10:9348/ HTTP/1.1\r\n"
            "Host: 192.168.0.10:9348\r\n"
            "Connection: Keep-Alive\r\n");
  // The port is written out even when it is 80, HTTP's default.
  EXPECT_EQ(MakeRequestHead("game.example", 80),
            "HEAD http://game.example:80/ HTTP/1.1\r\nHost: game.example:80\r\nConnection: Keep-Alive\r\n");
  // Control bytes typed into the address cannot break the request apart.
  EXPECT_EQ(MakeRequestHead("10.0.0.1\r\nX-D: ch:", 1),
            "HEAD http://10.0.0.1X-D: ch::1/ HTTP/1.1\r\nHost: 10.0.0.1X-D: ch::1\r\nConnection: Keep-Alive\r\n");
}

TEST(NetProtocolBlocks, RequestBlockCarriesEveryQueuedMessageInOrder) {
  const std::string head = MakeRequestHead("127.0.0.1", 9348);
  // A block is the head, one X-D line per message and a bare CR LF, so a lone "n" adds exactly
  // "X-D: n\r\n\r\n" to the head.
  EXPECT_EQ(MakeRequestBlock(head, {"n"}), head + "X-D: n\r\n\r\n");
  EXPECT_EQ(MakeRequestBlock(head, {"ms:こんにちは", "ch:", "dt:Name=テスト"}),
            head + "X-D: ms:こんにちは\r\nX-D: ch:\r\nX-D: dt:Name=テスト\r\n\r\n");
}

TEST(NetProtocolBlocks, ReplyBlockWithAndWithoutMessages) {
  // The status line stops after the code, without a reason phrase, and the three header lines are
  // the same in a reply with or without messages.
  const std::string fixed =
      "HTTP/1.1 200\r\nServer: QuillMarsh\r\nContent-Type: text/html\r\nConnection: Keep-Alive\r\n";
  // A reply without messages is still a complete block: the closing empty line must be there,
  // since it is what tells the reader that the reply is over.
  EXPECT_EQ(MakeReplyBlock({}), fixed + "\r\n");
  EXPECT_EQ(MakeReplyBlock({"ms:a", "bs:", "b0:1 2 3 4 x"}),
            fixed + "X-D: ms:a\r\nX-D: bs:\r\nX-D: b0:1 2 3 4 x\r\n\r\n");
}

TEST(NetProtocolBlocks, LineEndsInsideAMessageAreLeftOut) {
  // Otherwise a chat line could end the block and forge a request.
  EXPECT_EQ(MakeMessageLine("ms:hi\r\n\r\nHEAD x"), "X-D: ms:hiHEAD x\r\n");
  // The blank after the colon stays even for an empty message. The readers need it: "X-D: \r" is
  // read as an empty message, while "X-D:" is no message at all.
  EXPECT_EQ(MakeMessageLine(""), "X-D: \r\n");
}

TEST(NetProtocolBlocks, ShiftJisTrailBytesSurvive) {
  // "ソ" is 0x83 0x5C and "表" 0x95 0x5C: the trail byte is a backslash.
  const std::string text = "ソ表";
  // This holds only if the compiler stores the literals as Shift-JIS. It is an ASSERT because the
  // checks below would otherwise run on other bytes and prove nothing about 0x5C.
  ASSERT_EQ(text, std::string("\x83\x5C\x95\x5C"));
  std::string message;
  // The sender's line goes straight into the client's reader, CR LF included. Only control bytes
  // at the end may be cut; the final 0x5C is above that range and must come through.
  ASSERT_TRUE(ReadClientLine(MakeMessageLine(MakeChat(text)), message));
  EXPECT_EQ(message, "ms:" + text);
}

// --- host framing ------------------------------------------------------------------------

// Feeds every line of a block (as ReadLine gives them: split at LF, CR kept).
struct HostConnection {
  // Counts head lines whose block has not ended yet; the empty line that ends a block takes one
  // off and adds one to repliesOwed. Both live outside Feed because a block may be spread over
  // several calls.
  int requestsSeen = 0;
  int repliesOwed = 0;
  std::vector<std::string> messages;
  std::vector<HostLine> kinds;

  // Bytes after the last LF are dropped, not kept for the next call, so each piece fed in has to
  // end with a complete line.
  void Feed(const std::string& bytes) {
    std::size_t start = 0;
    // "\r\n\n\r\n", for example, is cut into the three lines "\r", "" and "\r"; the reader has to
    // treat both forms as empty.
    for (std::size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1) {
      std::string message;
      // Both counters are passed by reference and carry the state from line to line; message is
      // new for each line, so no text is left over from an earlier one.
      HostLine kind = ReadHostLine(bytes.substr(start, lf - start), requestsSeen, repliesOwed, message);
      kinds.push_back(kind);
      if (kind == HostLine::kMessage) messages.push_back(message);
    }
  }
};

TEST(NetProtocolHost, KeepAliveBlockOwesExactlyOneReply) {
  HostConnection c;
  c.Feed(MakeRequestBlock(MakeRequestHead("127.0.0.1", 9348), {"n"}));
  // The five kinds follow the five lines of the block: the HEAD line, Host, Connection, the X-D
  // line and the empty line.
  EXPECT_EQ(c.kinds, (std::vector<HostLine>{HostLine::kRequestStart, HostLine::kIgnored, HostLine::kIgnored,
                                            HostLine::kMessage, HostLine::kBlockEnd}));
  EXPECT_EQ(c.messages, std::vector<std::string>{"n"});
  EXPECT_EQ(c.requestsSeen, 0);
  EXPECT_EQ(c.repliesOwed, 1);
  // Taking a reply lowers the count from 1 to 0 and succeeds; the next call finds nothing owed and
  // fails, so a caller can ask in each frame without keeping its own flag.
  EXPECT_TRUE(TakeOwedReply(c.repliesOwed));
  EXPECT_FALSE(TakeOwedReply(c.repliesOwed));
}

TEST(NetProtocolHost, TwoBlocksInOneFrameAreAnsweredInTwoFrames) {
  HostConnection c;
  const std::string head = MakeRequestHead("127.0.0.1", 9348);
  // Joining two blocks in one call stands for two requests that were received between two frames.
  // Each ends with its own empty line, so the debt adds up to 2 instead of collapsing into 1.
  c.Feed(MakeRequestBlock(head, {"ms:a"}) + MakeRequestBlock(head, {"n"}));
  EXPECT_EQ(c.repliesOwed, 2);
  EXPECT_TRUE(TakeOwedReply(c.repliesOwed));  // this frame
  EXPECT_EQ(c.repliesOwed, 1);                // the next frame
}

TEST(NetProtocolHost, EmptyLinesWithoutAnOpenRequestOweNothing) {
  HostConnection c;
  c.Feed("\r\n\n\r\n");
  EXPECT_EQ(c.repliesOwed, 0);
  EXPECT_EQ(c.requestsSeen, 0);
  // A request block still open across frames ends in a later one.
  c.Feed("HEAD http://h:1/ HTTP/1.1\r\nX-D: n\r\n");
  EXPECT_EQ(c.requestsSeen, 1);
  EXPECT_EQ(c.repliesOwed, 0);
  // The first empty line ends the request opened by the previous Feed. The second finds no open
  // request and adds nothing, so the debt is 1 and not 2.
  c.Feed("\r\n\r\n");
  EXPECT_EQ(c.requestsSeen, 0);
  EXPECT_EQ(c.repliesOwed, 1);
}

TEST(NetProtocolHost, MessagesAreHandedOutBeforeTheirBlockEnds) {
  HostConnection c;
  c.Feed("HEAD http://h:1/ HTTP/1.1\r\nX-D: ms:first\r\n");
  // The text is available as soon as its line is read, but the reply is owed only at the empty
  // line, so handling a message must not rely on its block being complete.
  EXPECT_EQ(c.messages, std::vector<std::string>{"ms:first"});
  EXPECT_EQ(c.repliesOwed, 0);
}

TEST(NetProtocolHost, LinesAProxyAddsAreIgnored) {
  HostConnection c;
  c.Feed(
      "HEAD / HTTP/1.1\r\n"
      "Host: 127.0.0.1:9348\r\n"
      "Via: 1.1 localhost (squid/5.7)\r\n"
      "X-Forwarded-For: 127.0.0.1\r\n"
      "Cache-Control: max-age=259200\r\n"
      "X-D: ms:hi \t\x01\r\n"  // the trailing control bytes go, the blank stays
      "x-d: ms:lower case is another header\r\n"
      "X-D:ms:no blank\r\n"
      "HEADER: x\r\n"
      "\r\n");
  EXPECT_EQ(c.messages, std::vector<std::string>{"ms:hi "});
  EXPECT_EQ(c.repliesOwed, 1);
}

TEST(NetProtocolHost, AHeadLineInsideABlockOpensAnotherRequest) {
  HostConnection c;
  // Two heads raise the open count to 2 and the single empty line takes one off, which leaves 1
  // open and 1 reply owed. The count is not reset at the end of a block.
  c.Feed("HEAD a\r\nHEAD b\r\n\r\n");
  EXPECT_EQ(c.requestsSeen, 1);
  EXPECT_EQ(c.repliesOwed, 1);
}

// --- client reading -------------------------------------------------------------------------

TEST(NetProtocolClient, OnlyMessageLinesCount) {
  // The lines keep their CR, as they have after splitting at LF. The rows fix three rules: the
  // header name is case-sensitive, the blank after the colon is required, and trimming at the end
  // removes control bytes but not blanks.
  struct Case {
    const char* line;
    bool message;
    const char* text;
  } cases[] = {
      {"HTTP/1.1 200\r", false, ""},
      {"Server: QuillMarsh\r", false, ""},
      {"\r", false, ""},
      {"", false, ""},
      {"X-D: ms:hello\r", true, "ms:hello"},
      {"X-D: ms:trailing cr and tab\t\r", true, "ms:trailing cr and tab"},
      {"X-D: ms:blank stays \r", true, "ms:blank stays "},
      {"X-D: \r", true, ""},
      {"X-D:", false, ""},
      {"x-d: ms:case matters\r", false, ""},
  };
  for (const Case& c : cases) {
    // The text put in beforehand matters for the row with an empty message: it passes only if the
    // reader really overwrites the string.
    std::string message = "unchanged";
    EXPECT_EQ(ReadClientLine(c.line, message), c.message) << c.line;
    if (c.message) {
      EXPECT_EQ(message, c.text) << c.line;
    }
  }
}

// --- kinds ---------------------------------------------------------------------------------

TEST(NetProtocolKinds, HostSide) {
  // "n" and "ch:" must be the whole message, while "ms:", "cm:" and "dt:" are prefixes and accept
  // what follows, even nothing in the case of "ms:" and "dt:". Prefixes are case-sensitive.
  struct Case {
    const char* message;
    HostMessage kind;
  } cases[] = {
      {"n", HostMessage::kKeepAlive},
      {"n ", HostMessage::kUnknown},
      {"nn", HostMessage::kUnknown},
      {"ms:", HostMessage::kChat},
      {"ms:hello", HostMessage::kChat},
      {"cm:0 1 2 3", HostMessage::kBattleCommand},
      {"ch:", HostMessage::kRegister},
      {"ch:0", HostMessage::kUnknown},  // answers go the other way
      {"dt:", HostMessage::kTransfer},
      {"dt:ch:2", HostMessage::kTransfer},
      {"b0:1 2 3 4 x", HostMessage::kUnknown},
      {"MS:upper", HostMessage::kUnknown},
      {"", HostMessage::kUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyHostMessage(c.message), c.kind) << c.message;
}

TEST(NetProtocolKinds, ClientSide) {
  // "bs:" and "o0:" must stand alone, while "b0:", "o1:" and "ms:" match by prefix. The battle
  // column is the expected result of IsClientBattleMessage for the kind: a quest's end belongs to
  // the battle messages, its start does not.
  struct Case {
    const char* message;
    ClientMessage kind;
    bool battle;
  } cases[] = {
      {"b0:1 2 3 4 text", ClientMessage::kBattleMessage, true},
      {"b0:", ClientMessage::kBattleMessage, true},
      {"bs:", ClientMessage::kTurnStart, true},
      {"bs:x", ClientMessage::kUnknown, false},
      {"be:0", ClientMessage::kBattleEnd, true},
      {"be:2", ClientMessage::kBattleEnd, true},
      {"o0:", ClientMessage::kQuestEnd, true},
      {"o0:x", ClientMessage::kUnknown, false},
      {"o1:map01", ClientMessage::kQuestStart, false},
      {"o1:", ClientMessage::kQuestStart, false},
      {"ms:hi", ClientMessage::kChat, false},
      {"dt:Name=x", ClientMessage::kTransfer, false},
      {"ch:0", ClientMessage::kRegistration, false},
      {"ch:5", ClientMessage::kRegistration, false},
      {"ch:", ClientMessage::kUnknown, false},  // needs one more byte
      {"n", ClientMessage::kUnknown, false},
      {"cm:0 1 2 3", ClientMessage::kUnknown, false},
      {"", ClientMessage::kUnknown, false},
  };
  for (const Case& c : cases) {
    ClientMessage kind = ClassifyClientMessage(c.message);
    EXPECT_EQ(kind, c.kind) << c.message;
    EXPECT_EQ(IsClientBattleMessage(kind), c.battle) << c.message;
  }
}

TEST(NetProtocolKinds, RegistrationAnswers) {
  // The byte after "ch:" decides: 0 to 3 is an accepted slot, 4 a refusal, 5 a disbanded party.
  // '/' is the byte just below '0' and checks the lower bound. The slot is -1 unless the answer is
  // an acceptance.
  struct Case {
    const char* message;
    RegistrationAnswer::Kind kind;
    int slot;
  } cases[] = {
      {"ch:0", RegistrationAnswer::kAccepted, 0}, {"ch:3", RegistrationAnswer::kAccepted, 3},
      {"ch:4", RegistrationAnswer::kRefused, -1}, {"ch:5", RegistrationAnswer::kDisbanded, -1},
      {"ch:6", RegistrationAnswer::kInvalid, -1}, {"ch:9", RegistrationAnswer::kInvalid, -1},
      {"ch:/", RegistrationAnswer::kInvalid, -1}, {"ch:a", RegistrationAnswer::kInvalid, -1},
      {"ch:", RegistrationAnswer::kInvalid, -1},  {"xx:1", RegistrationAnswer::kInvalid, -1},
  };
  for (const Case& c : cases) {
    RegistrationAnswer a = ParseRegistrationAnswer(c.message);
    EXPECT_EQ(a.kind, c.kind) << c.message;
    EXPECT_EQ(a.slot, c.slot) << c.message;
  }
  for (int code = 0; code <= 5; ++code) {
    EXPECT_EQ(MakeRegistrationAnswer(code), "ch:" + std::to_string(code));
  }
  // The ready-made constants and the built answers must be the same bytes, because the reader
  // tells them apart only by the digit.
  EXPECT_EQ(std::string(kRegisterRefused), MakeRegistrationAnswer(4));
  EXPECT_EQ(std::string(kPartyDisbanded), MakeRegistrationAnswer(5));
}

TEST(NetProtocolKinds, ChatQuestStartAndMessageBodies) {
  EXPECT_EQ(MakeChat("やあ"), "ms:やあ");
  EXPECT_EQ(MakeQuestStart("floor1"), "o1:floor1");
  // The body is what follows the three-byte prefix. "n" is shorter than a prefix and gives an
  // empty body instead of reading past its end.
  EXPECT_EQ(MessageBody("o1:floor1"), "floor1");
  EXPECT_EQ(MessageBody("o0:"), "");
  EXPECT_EQ(MessageBody("n"), "");
}

// --- battle -----------------------------------------------------------------------------------

TEST(NetProtocolBattle, MessagesRoundTrip) {
  // The text is the first argument but goes last on the wire, after four numbers with one blank
  // between them. Being last, it can hold blanks without any quoting.
  const std::string m = MakeBattleMessage("スライムの攻撃！", 1, -2, 30, 4);
  EXPECT_EQ(m, "b0:1 -2 30 4 スライムの攻撃！");
  BattleMessage b;
  ASSERT_TRUE(ParseBattleMessage(m, b));
  EXPECT_EQ(b.a, 1);
  EXPECT_EQ(b.b, -2);
  EXPECT_EQ(b.c, 30);
  EXPECT_EQ(b.d, 4);
  EXPECT_EQ(b.text, "スライムの攻撃！");
  ASSERT_TRUE(ParseBattleMessage(MakeBattleMessage("", 0, 0, 0, 0), b));
  EXPECT_EQ(b.text, "");
  // The blank before the text may be missing when nothing follows the fourth number, but "b0:1 2 3
  // 4x" below is refused because something does follow.
  ASSERT_TRUE(ParseBattleMessage("b0:1 2 3 4", b));
  EXPECT_EQ(b.text, "");
  // In turn: no numbers, one too few, a letter for a number, a doubled blank, text joined to the
  // last number, another prefix, and a number too large for 32 bits.
  for (const char* bad : {"b0:", "b0:1 2 3", "b0:1 2 3 x", "b0:1  2 3 4 t", "b0:1 2 3 4x", "bs:", "b0:99999999999 1 2 3"}) {
    EXPECT_FALSE(ParseBattleMessage(bad, b)) << bad;
  }
}

TEST(NetProtocolBattle, CommandsKeepTheirTargetInRange) {
  // The wire form starts with a constant 0, followed by member, command and target.
  EXPECT_EQ(MakeBattleCommand(2, 15, 3), "cm:0 2 15 3");
  // A bad member and a bad target are treated differently. Members outside 0 to 3 make the whole
  // command fail, while a target out of range is replaced by 0: 4 is kept, 5 and -1 both become 0.
  struct Case {
    const char* message;
    bool ok;
    int member, command, target;
  } cases[] = {
      {"cm:0 2 15 3", true, 2, 15, 3},  {"cm:0 0 1 4", true, 0, 1, 4},   {"cm:0 3 7 5", true, 3, 7, 0},
      {"cm:0 1 7 -1", true, 1, 7, 0},   {"cm:0 4 1 1", false, 0, 0, 0}, {"cm:0 -1 1 1", false, 0, 0, 0},
      {"cm:0 1 2", false, 0, 0, 0},     {"cm:", false, 0, 0, 0},        {"cm:0 a 1 1", false, 0, 0, 0},
      {"ms:0 1 2 3", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    BattleCommand cmd;
    EXPECT_EQ(ParseBattleCommand(c.message, cmd), c.ok) << c.message;
    if (c.ok) {
      EXPECT_EQ(cmd.member, c.member) << c.message;
      EXPECT_EQ(cmd.command, c.command) << c.message;
      EXPECT_EQ(cmd.target, c.target) << c.message;
    }
  }
}

// --- transfer ----------------------------------------------------------------------------------

TEST(NetProtocolTransfer, LinesAndTheirEnd) {
  EXPECT_EQ(MakeTransferLine("Name=アリス"), "dt:Name=アリス");
  EXPECT_EQ(MakeTransferLine(""), "dt:");  // the empty line that ends the text block
  EXPECT_EQ(MakeTransferEnd(2), "dt:ch:2");
  int slot = -99;
  // The argument is the body of the transfer line, without "dt:", so the "dt:ch:2" built above is
  // recognised here as "ch:2".
  EXPECT_TRUE(IsTransferEnd("ch:2", slot));
  EXPECT_EQ(slot, 2);
  EXPECT_TRUE(IsTransferEnd("ch:x", slot));  // names a slot the reader refuses
  // The slot is plain byte arithmetic without a range check: 'x' gives 120 - 48 = 72. A caller has
  // to bound the slot before using it as an index.
  EXPECT_EQ(slot, 'x' - '0');
  EXPECT_FALSE(IsTransferEnd("ch:", slot));
  // "ch:" counts only at the start of the line, so a character's name containing it cannot end the
  // transfer early.
  EXPECT_FALSE(IsTransferEnd("CharaName=ch:1", slot));
  EXPECT_FALSE(IsTransferEnd("", slot));
}

TEST(NetProtocolTransfer, FaceRowsAre242BytesOfLowerCaseHex) {
  std::uint32_t pixels[kFaceSize];
  for (int x = 0; x < kFaceSize; ++x) pixels[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 0x010203 + 0x0A0B0C);
  // A small value shows that each pixel keeps its leading zeros, and the next one, with its top
  // byte set, that this byte is not sent: together they give "PC", "000001", "abcdef".
  pixels[0] = 0x00000001u;
  pixels[1] = 0xFFABCDEFu;
  const std::string row = MakeFaceRow(pixels);
  // 2 bytes of "PC" plus 6 hex digits for each of 40 pixels make 242.
  ASSERT_EQ(row.size(), 242u);
  EXPECT_EQ(row.substr(0, 14), "PC000001abcdef");
  std::uint32_t back[kFaceSize];
  ASSERT_TRUE(ParseFaceRow(row, back));
  // The top byte does not survive the trip: pixels come back with it cleared, hence the mask on
  // the expected value.
  for (int x = 0; x < kFaceSize; ++x) EXPECT_EQ(back[x], pixels[x] & 0xFFFFFFu) << x;
  // The whole transfer line on the wire.
  EXPECT_EQ(MakeMessageLine(MakeTransferLine(row)).size(), 5 + 3 + 242 + 2u);
}

TEST(NetProtocolTransfer, BadFaceRowsAreRefusedWithoutTouchingThePicture) {
  std::uint32_t pixels[kFaceSize];
  for (auto& p : pixels) p = 0x123456u;
  const std::string good = MakeFaceRow(pixels);
  std::uint32_t out[kFaceSize];
  for (auto& p : out) p = 0xDEADBEEFu;
  // The last row matters most: 239 good digits and one bad one at the very end. A parser that
  // stored pixels while reading would have changed nearly the whole output before it noticed.
  std::vector<std::string> bad = {"", "PC", good.substr(0, 241), good + "0", "pc" + good.substr(2),
                                  "PC" + std::string(239, '0') + "g"};
  for (const std::string& b : bad) {
    EXPECT_FALSE(ParseFaceRow(b, out)) << b;
  }
  for (auto p : out) EXPECT_EQ(p, 0xDEADBEEFu);
  // Upper-case digits are read (only the sender is held to lower case).
  std::string upper = good;
  // Index 2 is the first digit after "PC", so the first pixel changes from 123456 to A23456.
  upper[2] = 'A';
  EXPECT_TRUE(ParseFaceRow(upper, out));
  EXPECT_EQ(out[0], 0xA23456u);
}

// --- keep-alive -----------------------------------------------------------------------------------

TEST(NetProtocolKeepAlive, OneNPerFrameOnceTheCounterPasses750) {
  // Each step adds the elapsed milliseconds and, once the sum is above 750, subtracts 750 and asks
  // for one "n". The rest is kept: 750 + 1 = 751 sends and leaves 1.
  int counter = 0;
  EXPECT_FALSE(KeepAliveStep(counter, 20));
  EXPECT_EQ(counter, 20);
  EXPECT_FALSE(KeepAliveStep(counter, 730));  // exactly 750 does not exceed
  EXPECT_TRUE(KeepAliveStep(counter, 1));
  EXPECT_EQ(counter, 1);
  counter = 0;
  // A long frame is not made up for at once. 2000 leaves 1250, the next call sends again without
  // any time passing and leaves 500, and only then does the sending stop.
  EXPECT_TRUE(KeepAliveStep(counter, 2000));
  EXPECT_EQ(counter, 1250);
  EXPECT_TRUE(KeepAliveStep(counter, 0));
  EXPECT_EQ(counter, 500);
  EXPECT_FALSE(KeepAliveStep(counter, 0));
}

}  // namespace
