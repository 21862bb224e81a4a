// Shift-JIS (code page 932) text at the Linux boundary.
//
// The installer's texts are Shift-JIS byte strings; file names, window
// titles and program arguments on Linux are UTF-8. These helpers convert
// between the two through platform/fs's CP932 converter (glibc's iconv
// "CP932" tables, with bad input replaced by '?'), and step over the
// double-byte characters when a caller scans text byte by byte (a trail
// byte may be '\\' 0x5C or '|' 0x7C).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fs/Codepage.h"

namespace tove_shell {

// Length in bytes (1 or 2) of the character that starts at s[i]: the
// program's one walker (platform/fs), so a lead byte takes any following
// byte but NUL along, and alone at the very end it counts as one byte.
inline std::size_t SjisCharLen(std::string_view s, std::size_t i) { return platform::fs::CharLength(s, i); }

// Texts for people (messages, labels, captions, a typed name that is no
// path): Shift-JIS -> UTF-8, readable. Bytes that do not convert become '?'
// (a lead byte with a bad trail byte gives one '?' for both); a path's name
// escapes show as the characters they stand for ("café"), and a byte of a
// name that is no UTF-8 as U+FFFD.
std::string SjisToUtf8(std::string_view sjis);
// UTF-8 -> Shift-JIS. Characters without a Shift-JIS form become '?', and
// so does each invalid UTF-8 sequence.
std::string Utf8ToSjis(std::string_view utf8);

// Paths (and program arguments, environment values) as the system gives
// and takes them: any bytes but NUL. PathFromNative keeps what Shift-JIS
// can hold as Shift-JIS and carries every other byte as a name escape
// (platform/fs NativeToCp932); PathToNative gives the very bytes back. A
// path made of Shift-JIS text converts as SjisToUtf8 converts it. Show a
// path to people with SjisToUtf8.
std::string PathFromNative(std::string_view native);
std::string PathToNative(std::string_view path);

// True when the bytes are well-formed UTF-8 (what a desktop entry, a menu
// file and GTK need): no stray or overlong byte, no surrogate.
inline bool IsUtf8(std::string_view bytes) { return platform::fs::IsUtf8(bytes); }
// True when the path's native bytes are UTF-8, so that a text format that
// must be UTF-8 can name it.
inline bool PathHasUtf8Form(std::string_view path) { return IsUtf8(PathToNative(path)); }

// ASCII letters upper-cased, double-byte characters left whole.
std::string SjisUpper(std::string_view s);

}  // namespace tove_shell
