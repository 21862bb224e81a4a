// The list of the data folder's files (game/rules/DataFileList.h), written
// last, once every other maker and the packaging have run: the files each
// wrote and that are still there (what the packaging shipped as an archive
// is gone), sorted by their names' bytes.

#include <algorithm>
#include <string>
#include <vector>

#include "game/rules/DataFileList.h"
#include "tools/tovedata/Generator.h"

namespace tove_data {

TOVE_DATA_MAKER(MakeFileList, 990) {
  std::vector<std::string> names;
  for (const std::string& name : out.Written()) {
    if (name.rfind("data/", 0) == 0 && name != kDataFileList) names.push_back(name);
  }
  if (names.empty()) {
    out.Fail("%s: no file of the data folder was written", kDataFileList);
    return;
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + "\r\n";
  out.Write(kDataFileList, text.data(), text.size());
}

}  // namespace tove_data
