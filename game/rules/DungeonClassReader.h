// Reader of the class definition file ("data/define/class.txt").
#pragma once

#include <istream>
#include <string>

#include "game/rules/DungeonClass.h"
#include "toveSDK/frame/TextDefine.h"

class CDungeonClassReader : public CTextDefineFileConvert {
 public:
  CDungeonClassReader();
  ~CDungeonClassReader() override;

  // Empties the class registry and fills it from the stream.
  void load(std::istream& in);

  void OnParam(int index, int number, std::string& text, bool valueEmpty, bool* present) override;

 private:
  CDungeonClass m_record;  // the record under construction
};
