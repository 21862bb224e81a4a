/*
 * Scales four sound line volumes relative to the levels found at opening and puts those levels
 * back on closing. Each change starts from the saved pair rather than the current one, so repeated
 * fades do not build on each other. m_controlValues is the shared working pair: SelectLine loads
 * it from the line, SetLevel or RestoreLine overwrites it, and WriteDetails sends it to the
 * output. Selecting therefore has to come before changing and writing, and all three steps need
 * m_open.
 */
#include "toveSDK/sound/AudioMixer.h"

#include <algorithm>
#include <cstdint>

#include "platform/audio/SoundOutput.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {


// a * b / c rounded to the nearest, as the system's MulDiv.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // The 64-bit product cannot overflow. For a positive c, adding or subtracting half of it rounds
  // halves away from zero: 32767 * 1 / 2 gives 16384.
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  const std::int64_t h = (c < 0 ? -c : c) / 2;
  return static_cast<int>(((p < 0) != (c < 0) ? p - h : p + h) / c);
}

// Our mixer has the four lines, all stereo; CD audio never sounds here but
// keeps its setting like the others.
SoundLine LineOf(int line) { return static_cast<SoundLine>(line); }

}  // namespace

CAudioMixer::CAudioMixer() { Open(); }

CAudioMixer::~CAudioMixer() { Close(); }

void CAudioMixer::GetSavedVolume(int line, DWORD* left, DWORD* right) const {
  *left = m_savedLeft[line];
  *right = m_savedRight[line];
}

void CAudioMixer::ReportError(MMRESULT_MIXER result, const char* text) {
  const char* why;
  switch (result) {
    case 0: why = "CAudioMixer::あれ？NOERRORが返ってますよ"; break;
    case 2: why = "CAudioMixer::デバイス識別子が不正または有効範囲外でした"; break;
    case 4: why = "CAudioMixer::指定したリソースは、最大許容数のクライアントにすでに割り当てられていました"; break;
    case 5: why = "CAudioMixer::指定したデバイスハンドルが不正です"; break;
    case 6: why = "CAudioMixer::デバイスドライバが存在しませんでした"; break;
    case 7: why = "CAudioMixer::必要なメモリを割り当てることができませんでした"; break;
    case 10: why = "CAudioMixer::フラグの指定が不正です"; break;
    case 11: why = "CAudioMixer::アドレスが不正です"; break;
    case 1025: why = "CAudioMixer::コントロールの参照が不正です"; break;
    default: why = "CAudioMixer::原因不明のエラーが起こりました"; break;
  }
  Err.Out("%s", why);
  Err.OutString(text);
}

int CAudioMixer::Open() {
  // Reopening restores the old levels first, so the loop below saves the original volumes and not
  // faded ones.
  if (Close() != 0) return 1;
  // Our mixer is the program's own sound output: when none can be opened
  // there is no mixer device at all.
  if (!IsSoundOutputAvailable()) {
    Err.Out("ミキサデバイス数が 0か、エラーが発生しました");
    return 2;
  }
  // Has to be set before the loop, because SelectLine refuses to work while m_open is false.
  m_open = true;
  if (FindLines() != 0) return 4;
  for (int line = 0; line < 4; ++line) {
    if (SelectLine(line) == 0) {
      m_savedLeft[line] = m_controlValues[0];
      m_savedRight[line] = m_controlValues[1];
    }
  }
  return 0;
}

int CAudioMixer::FindLines() {
  for (int line = 0; line < 4; ++line) m_lineFound[line] = true;
  return 0;
}

int CAudioMixer::SelectLine(int line) {
  if (!m_open) {
    Err.Out("ミキサデバイスのハンドルがありませんでした");
    return 1;
  }
  if (line < 0 || line > 3 || !m_lineFound[line]) {
    Err.Out("%dのIDのオーディオ コンポーネントは、このサウンドボードにはサポートされていませんでした", line);
    return 1;
  }
  WORD left = 0, right = 0;
  GetSoundLineVolume(LineOf(line), &left, &right);
  m_controlValues[0] = left;
  m_controlValues[1] = right;
  return 0;
}

int CAudioMixer::SetVolume(int line, double factor, int balanceOffset) {
  // Stops a bad index before it reaches the saved arrays; SelectLine is called for its log message
  // and the result is -1.
  if (line < 0 || line > 3) return SelectLine(line) == 0 ? 0 : -1;
  const DWORD l = m_savedLeft[line];
  const DWORD r = m_savedRight[line];
  unsigned base;
  int balance;
  // Silence on both sides has no ratio, and the last branch would divide by l = 0.
  if (l == 0 && r == 0) {
    base = 0;
    balance = 0;
  } else if (l < r) {
    balance = std::min(0, MulDiv(32767, static_cast<int>(l), static_cast<int>(r)) - 32767);
    base = r;
  } else {
    // The louder side becomes the base and the balance holds how far the other falls short. Saved
    // 40000 and 10000 give 32768 - 8192 = 24576, from which SetLevel gets back 8192 * 40000 >> 15
    // = 10000.
    balance = std::max(0, 32768 - MulDiv(32768, static_cast<int>(r), static_cast<int>(l)));
    base = l;
  }
  const double level = static_cast<double>(base) * factor;
  // Limits the value before the cast, since converting an out-of-range double to unsigned is
  // undefined.
  const unsigned truncated = level <= 0.0 ? 0u : level >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<unsigned>(level);
  return SetLevel(line, truncated, balance + balanceOffset);
}

int CAudioMixer::SetLevel(int line, unsigned level, int balance) {
  level = std::min(level, 65535u);
  // The two ends differ because each side has its own divisor: 32768 brings the second channel to
  // exactly 0, -32767 the first.
  balance = std::clamp(balance, -32767, 32768);
  if (SelectLine(line) != 0) return -1;
  DWORD value[2];
  if (m_channels[line] == 1) {
    value[0] = level;
    value[1] = level;
  } else if (balance >= 0) {
    value[0] = level;
    value[1] = static_cast<DWORD>((static_cast<std::uint64_t>(32768 - balance) * level) >> 15);
  } else {
    value[1] = level;
    value[0] = static_cast<DWORD>(static_cast<std::int64_t>(level) * (balance + 32767) / 32767);
  }
  const int n = std::min(m_channels[line], 2);
  for (int i = 0; i < n; ++i) m_controlValues[i] = value[i];
  // Cannot refuse here, as SelectLine has already checked m_open.
  WriteDetails(line);
  return 0;
}

int CAudioMixer::WriteDetails(int line) {
  if (!m_open) {
    Err.Out("ミキサデバイスのハンドルがありませんでした");
    return 1;
  }
  SetSoundLineVolume(LineOf(line), static_cast<WORD>(std::min<DWORD>(m_controlValues[0], 65535)),
                     static_cast<WORD>(std::min<DWORD>(m_controlValues[1], 65535)));
  return 0;
}

int CAudioMixer::RestoreLine(int line) {
  if (!m_open) return 1;
  if (SelectLine(line) != 0) return 2;
  // Replaces the current levels that SelectLine has just loaded.
  m_controlValues[0] = m_savedLeft[line];
  m_controlValues[1] = m_savedRight[line];
  return WriteDetails(line);
}

int CAudioMixer::Close() {
  if (!m_open) return 0;
  // Runs while m_open is still true, because RestoreLine does nothing on a closed mixer. A second
  // Close returns early, so the destructor does not restore again after an explicit one.
  for (int line = 0; line < 4; ++line) RestoreLine(line);
  m_open = false;
  return 0;
}
