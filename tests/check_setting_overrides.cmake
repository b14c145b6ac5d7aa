# A setting is overridden for the length of a call through
# vantle::SettingsScope (core/context.h), which puts it back on every way
# out: no source keeps a settings field (or vectorize-n) in a local and
# writes it back by hand.
#
# Run with -DSOURCE_DIR=<project source>.
cmake_minimum_required(VERSION 3.25)
set(folders platform core calculus formats compilers lib tools tests fuzz bench)
# A local that takes a setting's value: int32_t name = fsm_settings.field;
set(save "(int32_t|int|auto)[ \t]+([A-Za-z_0-9]+)[ \t]*=[ \t]*(fsm_settings\\.[a-z_0-9]+|vectorize_n_setting\\(\\))[ \t]*;")
set(failures)
foreach(folder ${folders})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cc ${SOURCE_DIR}/${folder}/*.c
       ${SOURCE_DIR}/${folder}/*.l ${SOURCE_DIR}/${folder}/*.y)
  foreach(source ${sources})
    file(STRINGS ${source} saves REGEX "${save}")
    if(NOT saves)
      continue()
    endif()
    file(READ ${source} text)
    foreach(line ${saves})
      string(REGEX MATCH "${save}" found "${line}")
      set(local ${CMAKE_MATCH_2})
      set(setting ${CMAKE_MATCH_3})
      # The local written back: to the field, through kelvo's setter, or
      # through vectorize-n's setter.
      if(setting STREQUAL "vectorize_n_setting()")
        set(back "set_vectorize_n_setting\\([ \t]*${local}[ \t]*\\)")
      else()
        string(REPLACE "." "\\." field "${setting}")
        set(back "${field}[ \t]*=[ \t]*${local}[ \t]*;|&${field}[ \t]*,[ \t]*${local}[ \t]*,")
      endif()
      if(text MATCHES "${back}")
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        list(APPEND failures "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "a setting saved and put back by hand (use vantle::SettingsScope):\n  ${text}")
endif()
message(STATUS "the settings are overridden through vantle::SettingsScope alone")
