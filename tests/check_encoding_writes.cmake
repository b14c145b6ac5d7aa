# The encodings of thin strings (the setting char_encoding and the
# context's in_encoding and out_encoding) change through set_char_encoding,
# set_encodings and vantle::SettingsScope alone (core/context.h and
# core/context_records.h): no source outside core/context.* and
# core/context_records.* assigns one of the three fields.
#
# Run with -DSOURCE_DIR=<project source>.
cmake_minimum_required(VERSION 3.25)
set(folders platform core calculus formats compilers library lib tools tests fuzz bench)
set(write "(\\.|->)(char_encoding|in_encoding|out_encoding)[ \t]*([-+*/|&^]?=[^=]|\\+\\+|--)")
set(failures)
foreach(folder ${folders})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cc ${SOURCE_DIR}/${folder}/*.c
       ${SOURCE_DIR}/${folder}/*.l ${SOURCE_DIR}/${folder}/*.y)
  list(FILTER sources EXCLUDE REGEX "/core/context(_records)?\\.(h|cc)$")
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "${write}")
    foreach(line ${lines})
      file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
      list(APPEND failures "${name}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "an encoding field written by hand (use set_encodings or vantle::SettingsScope):\n  ${text}")
endif()
message(STATUS "the encodings change through core/context.h and core/context_records.h alone")
