# The library's layers, lowest first: platform < core < calculus < formats.
# A layer may include and call what lies below it, never what lies above:
# a higher layer that the lower one needs installs a hook (core/*_hooks.h).
#
# Two checks: no source of a layer includes a header of a higher layer's
# directory, and no object of a layer has an undefined symbol that a
# higher layer defines (strong definitions only: inline and template code
# is weak and lives in every object that uses it).
#
# Run with -DSOURCE_DIR=<project source> -DNM=<nm> and, for each layer,
# -DOBJECTS_<layer>=<its object files, joined by |>.
cmake_minimum_required(VERSION 3.25)
set(layers platform core calculus formats)
set(failures)

# Includes.
set(index 0)
foreach(layer ${layers})
  math(EXPR next "${index} + 1")
  set(higher)
  if(next LESS 4)
    list(SUBLIST layers ${next} -1 higher)
  endif()
  if(higher)
    list(JOIN higher "|" pattern)
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cc
         ${SOURCE_DIR}/${layer}/*.l ${SOURCE_DIR}/${layer}/*.y)
    if(NOT sources)
      message(FATAL_ERROR "no sources found under ${SOURCE_DIR}/${layer}")
    endif()
    foreach(source ${sources})
      file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${pattern})/")
      foreach(line ${lines})
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        list(APPEND failures "${name} includes a higher layer: ${line}")
      endforeach()
    endforeach()
  endif()
  set(index ${next})
endforeach()

# Calls (and any other reference to a symbol).
function(symbols layer kind out)
  string(REPLACE "|" ";" objects "${OBJECTS_${layer}}")
  if(NOT objects)
    message(FATAL_ERROR "no objects given for the layer ${layer}")
  endif()
  if(kind STREQUAL "defined")
    execute_process(COMMAND ${NM} --defined-only -g ${objects} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  else()
    execute_process(COMMAND ${NM} -u ${objects} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on the objects of ${layer}")
  endif()
  string(REPLACE "\n" ";" lines "${text}")
  set(names)
  foreach(line ${lines})
    if(kind STREQUAL "defined")
      if(line MATCHES "^[0-9a-fA-F]+ [TDBR] (.+)$")
        list(APPEND names "${CMAKE_MATCH_1}")
      endif()
    elseif(line MATCHES "^ *U (.+)$")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

foreach(layer ${layers})
  symbols(${layer} defined defined)
  foreach(name ${defined})
    set("owner_${name}" ${layer})  # the layer that defines the symbol
  endforeach()
endforeach()
set(index 0)
foreach(layer ${layers})
  symbols(${layer} undefined undefined)
  math(EXPR next "${index} + 1")
  set(higher)
  if(next LESS 4)
    list(SUBLIST layers ${next} -1 higher)
  endif()
  foreach(name ${undefined})
    if(DEFINED "owner_${name}" AND "${owner_${name}}" IN_LIST higher)
      list(APPEND failures "the ${layer} layer uses ${name}, defined in the ${owner_${name}} layer")
    endif()
  endforeach()
  set(index ${next})
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "layering broken:\n  ${text}")
endif()
message(STATUS "platform < core < calculus < formats: no include or call runs up the layers")
