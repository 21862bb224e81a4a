// The port and connection dialogs of network play: any bytes typed into
// their edit boxes. A port is taken only when it is one (1 to 65535, as
// written in decimal digits), never wrapped or half-read; a refused entry
// stores nothing and says so.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzFail.h"
#include "net/play/DungeonNetwork.h"
#include "net/play/NetworkDialogs.h"
#include "platform/dialog/Form.h"

namespace {

// The port the text names, worked out digit by digit apart from the reader:
// -1 when it names none.
int PortOf(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return -1;
  const std::size_t end = text.find_last_not_of(" \t") + 1;
  std::string digits = text.substr(begin, end - begin);
  for (char c : digits)
    if (c < '0' || c > '9') return -1;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty() || digits.size() > 5) return -1;
  const int port = std::stoi(digits);
  return port <= 65535 ? port : -1;
}

// The port of what an edit box gives the dialog: its text up to a NUL.
int TypedPortOf(const std::string& text) { return PortOf(text.substr(0, text.find('\0'))); }

// The input's pieces, cut at 0xFF bytes (never part of a CP932 text).
std::vector<std::string> Pieces(const std::string& input, std::size_t count) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (out.size() + 1 < count) {
    const std::size_t end = input.find('\xff', at);
    if (end == std::string::npos) break;
    out.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  out.push_back(at <= input.size() ? input.substr(at) : std::string());
  while (out.size() < count) out.emplace_back();
  return out;
}

// The network object the dialogs fill has no characters of its own.
std::vector<Count_Ptr<CDungeonCharacter>> none;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static CDungeonNetwork net(&none);
  const RECT window{0, 0, 640, 480};
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::string> piece = Pieces(input, 4);
  const bool listen = (data[0] & 1) != 0;
  const bool useProxy = (data[0] & 2) != 0;

  int parsed = 4321;
  const bool ok = ParsePortText(piece[1], parsed);
  if (ok != (PortOf(piece[1]) > 0) || (ok && parsed != PortOf(piece[1])) || (!ok && parsed != 4321)) Fail(__LINE__);

  net.messages.clear();
  net.listenPort = 4321;
  net.serverPort = 9348;
  net.proxyPort = 3128;
  net.useProxy = useProxy;
  net.serverAddress.clear();
  net.proxyAddress.clear();
  CScriptedForm form;
  int result = 5;
  if (listen) {
    InitListenPortDialog(form, window, net, result);
    form.SetText(kNetEditPort, piece[1]);
  } else {
    InitServerAddressDialog(form, window, net, result);
    form.SetText(kNetEditAddress, piece[0]);
    form.SetText(kNetEditServerPort, piece[1]);
    form.SetText(kNetEditProxyAddress, piece[2]);
    form.SetText(kNetEditProxyPort, piece[3]);
  }
  form.Click(kNetOk);
  if (!form.Closed()) Fail(__LINE__);
  // Long texts are cut before they are read: only short ones are checked
  // against the reference.
  const bool shortTexts = piece[1].size() <= 127 && piece[3].size() <= 127;
  if (listen) {
    if (result != 0 || net.listenPort < 1 || net.listenPort > 65535) Fail(__LINE__);
    if (shortTexts && net.listenPort != (TypedPortOf(piece[1]) > 0 ? TypedPortOf(piece[1]) : 4321)) Fail(__LINE__);
    if (shortTexts && net.messages.empty() != (TypedPortOf(piece[1]) > 0)) Fail(__LINE__);
    return 0;
  }
  if (result == 0) {
    if (net.serverPort < 1 || net.serverPort > 65535 || net.proxyPort < 1 || net.proxyPort > 65535) Fail(__LINE__);
    if (!net.messages.empty()) Fail(__LINE__);
  } else if (result != -1 || net.serverPort != 9348 || net.proxyPort != 3128 || net.messages.empty() ||
             !net.serverAddress.empty()) {
    Fail(__LINE__);
  }
  if (shortTexts) {
    const bool wanted = TypedPortOf(piece[1]) > 0 && (TypedPortOf(piece[3]) > 0 || !useProxy);
    if ((result == 0) != wanted) Fail(__LINE__);
    if (result == 0 && net.serverPort != TypedPortOf(piece[1])) Fail(__LINE__);
  }
  return 0;
}
