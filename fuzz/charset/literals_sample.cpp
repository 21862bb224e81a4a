// Literals that a re-encoding of narrow text must get right, printed as
// hexadecimal bytes: the GCC build (-fexec-charset=CP932) and the clang
// build through scripts/cp932-cc must print the same.
#include <cstdio>
#include <initializer_list>

#define NAME "ソ表"  // both with trail byte 0x5C
const char* plain = "ソ表\\x";
const char* raw = R"x(ア"ポ
\ン)x";
const char joined[] = "\x82" "あ1" "\101い";
const char* utf8 = reinterpret_cast<const char*>(u8"あ");
const char* wave = "～ー―‐∥…①";
int separated = 1'000'000;
int multi = 'あ';
const char* ascii = "plain 'text' \"quoted\"";
const char* escaped = "\\ソ\n\t";

int main() {
  for (const char* p : {plain, raw, joined, utf8, NAME, wave, ascii, escaped}) {
    for (const unsigned char* q = reinterpret_cast<const unsigned char*>(p); *q; ++q) std::printf("%02x", *q);
    std::printf("\n");
  }
  std::printf("%d %x\n", separated, multi);
  return 0;
}
