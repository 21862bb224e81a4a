// The registry of makers (internal to the generator program).
#pragma once

#include <vector>

#include "tools/tovedata/Generator.h"

namespace tove_data {

struct Maker {
  const char* name;
  int order;
  MakerFunction function;
};

// Every registered maker, sorted by (order, name).
std::vector<Maker> RegisteredMakers();

}  // namespace tove_data
