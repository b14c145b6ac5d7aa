# A setting is overridden for the length of a call through a scope that
# puts it back on every way out: vantle::SettingsScope (core/context_records.h)
# for the settings fields and vectorize-n, vantle::RegexSwitchScope
# (compilers/regex_switches.h) for the regular-expression scanner's and
# parser's switches and mode. No source keeps such a setting in a local and
# writes it back by hand.
#
# A save is any declarator or assignment that takes a setting's value into
# a name, whatever its type or form: `int32_t was = s;`, `const bool was =
# s;`, `long was{s};`, `int was(s);`, the second declarator of `int a = s,
# b = t;`, or `was = s;`. It is a fault when the same file writes that
# name back: `s = was;`, or through the setting's setter.
#
# Run with -DSOURCE_DIR=<project source>.
cmake_minimum_required(VERSION 3.25)
set(folders platform core calculus formats compilers library lib tools tests fuzz bench)
set(switches "console_input_level|regex_line_mode|regex_single_expression|regex_hand_back|\
regex_warn_missing_semicolon|regex_copy_buffer_size|regex_copy_buffer|regex_command_line_mode")
set(setting "fsm_settings\\.[a-z_0-9]+|vectorize_n_setting\\(\\)|regex_mode\\(\\)|${switches}")
# A name that takes a setting's value: the character before the name keeps
# a field (x.name) or a longer name from matching.
set(save "(^|[^A-Za-z_0-9.>])([A-Za-z_][A-Za-z_0-9]*)[ \t]*(=|{|\\()[ \t]*(${setting})[ \t]*[;,})]")
set(failures)
foreach(folder ${folders})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cc ${SOURCE_DIR}/${folder}/*.c
       ${SOURCE_DIR}/${folder}/*.l ${SOURCE_DIR}/${folder}/*.y)
  # The scopes themselves save and write back; the planted faults of this
  # check's own test are left to that test.
  list(FILTER sources EXCLUDE REGEX "^${SOURCE_DIR}/(core/context_records|compilers/regex_switches)[.]h$")
  list(FILTER sources EXCLUDE REGEX "^${SOURCE_DIR}/tests/settings/")
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "${save}")
    if(NOT lines)
      continue()
    endif()
    file(READ ${source} text)
    foreach(line ${lines})
      # A list element keeps its semicolons escaped: a comma ends a
      # declarator as well.
      string(REPLACE "\\;" "," line "${line}")
      string(REPLACE ";" "," line "${line}")
      string(REGEX MATCHALL "${save}" saves "${line}")
      foreach(found ${saves})
        string(REGEX MATCH "${save}" found "${found}")
        set(local ${CMAKE_MATCH_2})
        set(taken ${CMAKE_MATCH_4})
        # The local written back: to the field or switch, through kelvo's
        # setter, through vectorize-n's setter, or through the mode's.
        if(taken STREQUAL "vectorize_n_setting()")
          set(back "set_vectorize_n_setting\\([ \t]*${local}[ \t]*\\)")
        elseif(taken STREQUAL "regex_mode()")
          set(back "regex_set_mode\\([ \t]*${local}[ \t]*\\)")
        else()
          string(REPLACE "." "\\." field "${taken}")
          set(back "(^|[^A-Za-z_0-9.>])${field}[ \t]*=[ \t]*${local}[ \t]*;|&${field}[ \t]*,[ \t]*${local}[ \t]*,")
        endif()
        if(text MATCHES "${back}")
          file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
          list(APPEND failures "${name}: ${local} takes ${taken} and is written back")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "a setting saved and put back by hand (use vantle::SettingsScope or "
                      "vantle::RegexSwitchScope):\n  ${text}")
endif()
message(STATUS "the settings and the scanner's switches are overridden through their scopes alone")
