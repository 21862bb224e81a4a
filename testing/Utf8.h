// Text in tests: sources are compiled to Shift-JIS, so a test that needs the
// UTF-8 bytes of a Linux name writes a u8"" literal and turns it into a
// byte string here (C++20 gives u8 literals a type of their own).
#pragma once

#include <string>

namespace tove_testing {

inline std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

}  // namespace tove_testing
