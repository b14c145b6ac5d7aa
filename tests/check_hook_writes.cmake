# The library's hook tables (io_hooks, file_format_hooks, error_hooks,
# calculus_hooks, definition_hooks, property_reader_hooks) are set once, at
# start-up, by the library and the programs: no source of lib/ or tools/
# keeps a hook's value in a local to put it back later, and none writes the
# same slot twice (set for a call, then set back). What must reach a call
# goes as a parameter.
#
# Run with -DSOURCE_DIR=<project source>.
cmake_minimum_required(VERSION 3.25)
set(folders lib tools)
set(tables "io_hooks|file_format_hooks|error_hooks|calculus_hooks|definition_hooks|property_reader_hooks")
# A slot: the table, a field, an index.
set(slot "(${tables})([.][A-Za-z_0-9]+)?([[][^]]*[]])?")
# A local that takes a slot's value: `<type> name = io_hooks.field;`.
set(save "[A-Za-z_0-9>*&][ \t]+[*&]?[ \t]*[A-Za-z_0-9]+[ \t]*=[ \t]*${slot}[ \t]*;")
# A write to a slot: `io_hooks.field = ...`, not `==`.
set(write "(^|[^A-Za-z_0-9.>])(${slot})[ \t]*=[^=]")
set(failures)
foreach(folder ${folders})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cc ${SOURCE_DIR}/${folder}/*.c
       ${SOURCE_DIR}/${folder}/*.l ${SOURCE_DIR}/${folder}/*.y)
  foreach(source ${sources})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    file(STRINGS ${source} saves REGEX "${save}")
    foreach(line IN LISTS saves)
      # The line as an item of the list of failures, without its semicolons.
      string(REPLACE ";" "" line "${line}")
      string(STRIP "${line}" line)
      list(APPEND failures "${name} keeps a hook to put it back: ${line}")
    endforeach()
    file(STRINGS ${source} writes REGEX "${write}")
    set(written)
    foreach(line IN LISTS writes)
      string(REGEX MATCH "${write}" found "${line}")
      string(REGEX REPLACE "[ \t]" "" target "${CMAKE_MATCH_2}")
      if(target IN_LIST written)
        string(REPLACE ";" "" line "${line}")
        string(STRIP "${line}" line)
        list(APPEND failures "${name} sets ${target} again: ${line}")
      else()
        list(APPEND written ${target})
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "a hook changed after start-up (pass what a call needs as a parameter):\n  ${text}")
endif()
message(STATUS "the hooks are set once, at start-up")
