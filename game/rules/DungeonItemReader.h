// Reader of the item files "data/define/item1.txt" to "item10.txt".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/rules/DungeonItem.h"
#include "toveSDK/frame/TextDefine.h"

class CDungeonItemReader : public CTextDefineFileConvert {
 public:
  CDungeonItemReader();
  ~CDungeonItemReader() override;

  // Empties the item table and reads the item files in order, stopping at
  // the first that cannot be read; numbering runs on across files. A file
  // that is there but cannot be used is logged and listed in `faults`
  // (ReadDefinitionFile).
  void load(std::vector<std::string>* faults = nullptr);
  // The n-th item file (1 to 10) from its bytes: its records join the table
  // after those read so far.
  void loadFile(int n, std::string_view bytes);

  void OnParam(int index, int number, std::string& text, bool valueEmpty, bool* present) override;

 private:
  CDungeonItem m_record;  // the record under construction
};
