# Rules: the character text block reader and the definition readers.
tove_fuzz(NAME rules_character_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rules_character_fuzz.cpp
  LIBS tove_rules)
tove_fuzz(NAME rules_definitions_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rules_definitions_fuzz.cpp
  LIBS tove_rules)
