# The tree's levels, lowest first: the library (vantlew), the shared
# libraries of lib/, the programs of tools/.
#
# The library's layers, lowest first: platform < core < calculus < formats
# < compilers < library (the start-up and release, which know every other
# layer).
# A layer may include and call what lies below it, never what lies above:
# a higher layer that the lower one needs installs a hook (core/*_hooks.h).
# No layer includes anything from lib/ or tools/.
#
# Two checks on the library (LEVEL library): no source of a layer includes
# a header of a higher layer's directory, and no object of a layer has an
# undefined symbol that a higher layer defines (strong definitions only:
# inline and template code is weak and lives in every object that uses
# it).
#
# One check on the levels above it (LEVEL programs): a library folder
# (lib/<name>/) includes nothing from tools/; a program folder
# (tools/<program>/) includes nothing from another program's folder. What
# two programs share is a library of lib/.
#
# Private headers stay private on both levels: a `*_internal.h` header (one
# module's inner parts) is included only from its own folder, an
# `internal/` header (helpers shared inside the library, or inside a folder
# of lib/ or tools/) only from the library or that folder. Above the
# library, what is private is what the installation leaves out, by the one
# rule of cmake/private_headers.cmake (which also keeps the POSIX layer
# out): a folder of lib/ or tools/ includes none of the library's private
# headers, and of its own kind only its own; inside a folder, a
# subfolder's private headers are included only from that subfolder.
# Tests, benchmarks and fuzz targets, which reach into what they test, are
# not checked.
#
# A third check (LEVEL core) counts the cycles between the core's modules
# as it does for the folders of lib/ and tools/, with the headers of
# core/internal/ folded into the modules that include them: the largest
# may hold 15 modules, and memory, errors, heap, containers and
# context_records stand in none.
#
# Run with -DSOURCE_DIR=<project source> and -DLEVEL=library, core or programs;
# for the library also -DNM=<nm> and, for each layer,
# -DOBJECTS_<layer>=<its object files, joined by |>.
cmake_minimum_required(VERSION 3.25)
set(layers platform core calculus formats compilers library)
list(LENGTH layers layer_count)
set(failures)

# The start of an include line, up to the path.
set(include "^[ \t]*#[ \t]*include[ \t]*[<\"]")

# The private headers: see above.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/private_headers.cmake)

# The sources of a folder: headers, sources, scanners and grammars.
function(sources_of folder out)
  file(GLOB_RECURSE found ${folder}/*.h ${folder}/*.cc ${folder}/*.c ${folder}/*.l ${folder}/*.y)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Appends to failures every include line of the sources whose path starts
# with one of the alternatives of `pattern` but not with `allowed`
# (regular expressions; an empty `allowed` allows nothing).
function(forbid_includes sources pattern allowed reason)
  set(found ${failures})
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "${include}(${pattern})")
    if(allowed)
      list(FILTER lines EXCLUDE REGEX "${include}(${allowed})")
    endif()
    foreach(line ${lines})
      file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
      list(APPEND found "${name} ${reason}: ${line}")
    endforeach()
  endforeach()
  set(failures "${found}" PARENT_SCOPE)
endfunction()

# Sets `out` to the directory whose sources alone may include a private
# header (a path relative to SOURCE_DIR): the directory that holds its
# internal/ directory, or that of a `*_internal.h` header; empty for a
# public header.
function(private_owner header out)
  set(owner)
  if(header MATCHES "^(.*)/internal/")
    set(owner ${CMAKE_MATCH_1})
  elseif(header MATCHES "_internal[.]h$")
    get_filename_component(owner ${header} DIRECTORY)
  endif()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

# Appends to failures every include line of the sources of a folder of
# lib/ or tools/ (name, relative to SOURCE_DIR) whose header is private but
# not the folder's own, or private to a subfolder that the source is not in.
function(forbid_private_includes sources name)
  set(found ${failures})
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "${include}")
    foreach(line ${lines})
      string(REGEX REPLACE "${include}([^\">]*).*" "\\1" header "${line}")
      if(header MATCHES "^${name}/")
        # Inside the folder, a subfolder's private header is the subfolder's
        # own.
        private_owner(${header} owner)
        file(RELATIVE_PATH file ${SOURCE_DIR} ${source})
        if(owner AND NOT owner STREQUAL name AND NOT file MATCHES "^${owner}/")
          list(APPEND found "${file} includes another subfolder's private header: ${line}")
        endif()
        continue()
      endif()
      foreach(pattern ${VANTLE_PRIVATE_HEADER_PATTERNS})
        if(header MATCHES "${pattern}")
          if(header MATCHES "^(lib|tools)/")
            set(reason "includes another folder's private header")
          else()
            set(reason "includes a header the installation leaves out")
          endif()
          file(RELATIVE_PATH file ${SOURCE_DIR} ${source})
          list(APPEND found "${file} ${reason}: ${line}")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(failures "${found}" PARENT_SCOPE)
endfunction()

# Cycles between the modules of a folder of lib/ or tools/, which must
# stand in floors: the lower modules compile and read without the higher
# ones. A module is the files of a folder that share a name up to the
# extension (a header with its source, scanner or grammar; a
# `*_internal.h` header belongs to the module of its name without the
# suffix). Module A reaches module B when one of A's files includes B's
# header. The check prints, per folder, the largest set of modules that
# all reach one another (a cycle) and fails when a folder of `untied` has
# one.
set(untied tools/interactive tools/lexicon lib/twolevel lib/lookup)

# Sets `out` to the module of a file (a path relative to SOURCE_DIR).
function(module_of file out)
  string(REGEX REPLACE "[.][a-z]+$" "" module "${file}")
  string(REGEX REPLACE "_internal$" "" owner "${module}")
  if(NOT owner STREQUAL module AND EXISTS ${SOURCE_DIR}/${owner}.h)
    set(module ${owner})
  endif()
  set(${out} ${module} PARENT_SCOPE)
endfunction()

# Sets `out` to the modules of folder (a path relative to SOURCE_DIR) and,
# for each, `edges_<module>` in the caller's scope to the modules its
# files include. With a third argument (FOLD_INTERNAL), the headers of the
# folder's internal/ directory, helpers shared by several modules, are no
# modules of their own: a module that includes one reaches what that
# header includes, through any number of such headers.
function(modules_of folder out)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cc
       ${SOURCE_DIR}/${folder}/*.c ${SOURCE_DIR}/${folder}/*.l ${SOURCE_DIR}/${folder}/*.y)
  set(helpers)
  if(ARGC GREATER 2)
    set(helpers ${files})
    list(FILTER helpers INCLUDE REGEX "^${folder}/internal/")
    list(FILTER files EXCLUDE REGEX "^${folder}/internal/")
  endif()
  set(modules)
  foreach(file ${files})
    module_of(${file} module)
    list(APPEND modules ${module})
  endforeach()
  list(REMOVE_DUPLICATES modules)
  foreach(module ${modules})
    set(edges_${module})
  endforeach()
  foreach(file ${files})
    module_of(${file} module)
    set(seen)
    set(queue ${file})
    while(queue)
      list(POP_FRONT queue source)
      file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "${include}${folder}/")
      foreach(line ${lines})
        string(REGEX REPLACE "${include}([^\">]*[.]h)[\">].*" "\\1" header "${line}")
        if(header IN_LIST helpers)
          if(NOT header IN_LIST seen)
            list(APPEND seen ${header})
            list(APPEND queue ${header})
          endif()
          continue()
        endif()
        module_of(${header} target)
        if(NOT target STREQUAL module AND target IN_LIST modules)
          list(APPEND edges_${module} ${target})
        endif()
      endforeach()
    endwhile()
  endforeach()
  foreach(module ${modules})
    list(REMOVE_DUPLICATES edges_${module})
    set(edges_${module} "${edges_${module}}" PARENT_SCOPE)
  endforeach()
  set(${out} "${modules}" PARENT_SCOPE)
endfunction()

# Appends to failures the largest cycle between the modules of folder (a
# path relative to SOURCE_DIR) when the folder is one of `untied`, or when
# it has more modules than LIMIT; otherwise reports it. FOLD_INTERNAL
# counts the folder's modules as modules_of does with it. Each module of
# GROUND (names relative to the folder) must stand in no cycle at all.
function(check_include_cycles folder)
  cmake_parse_arguments(arg "FOLD_INTERNAL" "LIMIT" "GROUND" ${ARGN})
  set(found ${failures})
  if(arg_FOLD_INTERNAL)
    modules_of(${folder} modules FOLD_INTERNAL)
  else()
    modules_of(${folder} modules)
  endif()
  # What each module reaches, through any number of includes.
  foreach(module ${modules})
    set(reached ${edges_${module}})
    set(queue ${edges_${module}})
    while(queue)
      list(POP_FRONT queue next)
      foreach(target ${edges_${next}})
        if(NOT target IN_LIST reached)
          list(APPEND reached ${target})
          list(APPEND queue ${target})
        endif()
      endforeach()
    endwhile()
    set(reach_${module} ${reached})
  endforeach()
  # The largest set of modules that reach one another.
  set(largest)
  list(LENGTH largest most)
  foreach(module ${modules})
    set(cycle_${module})  # the modules that reach it and that it reaches
    if(NOT module IN_LIST reach_${module})
      continue()
    endif()
    foreach(other ${reach_${module}})
      if(module IN_LIST reach_${other})
        list(APPEND cycle_${module} ${other})
      endif()
    endforeach()
    list(SORT cycle_${module})
    list(LENGTH cycle_${module} size)
    if(size GREATER most)
      set(most ${size})
      set(largest ${cycle_${module}})
    endif()
  endforeach()
  list(LENGTH modules count)
  if(most EQUAL 0)
    message(STATUS "${folder}: no include cycle among its ${count} modules")
  else()
    string(REPLACE "${folder}/" "" names "${largest}")
    string(REPLACE ";" " " names "${names}")
    set(cycle_text "${folder}: ${most} of its ${count} modules include one another: ${names}")
    if(folder IN_LIST untied)
      list(APPEND found "${cycle_text}")
    elseif(DEFINED arg_LIMIT AND most GREATER arg_LIMIT)
      list(APPEND found "${cycle_text} (at most ${arg_LIMIT} may)")
    else()
      message(STATUS "${cycle_text}")
    endif()
  endif()
  foreach(ground ${arg_GROUND})
    set(module ${folder}/${ground})
    if(NOT module IN_LIST modules)
      list(APPEND found "${folder}: no module ${ground}")
    elseif(cycle_${module})
      string(REPLACE "${folder}/" "" names "${cycle_${module}}")
      string(REPLACE ";" " " names "${names}")
      list(APPEND found "${folder}: the ground module ${ground} is in an include cycle: ${names}")
    endif()
  endforeach()
  set(failures "${found}" PARENT_SCOPE)
endfunction()

if(LEVEL STREQUAL "programs")
  file(GLOB entries LIST_DIRECTORIES true ${SOURCE_DIR}/lib/* ${SOURCE_DIR}/tools/*)
  set(folders)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry})
      list(APPEND folders ${entry})
    endif()
  endforeach()
  if(NOT folders)
    message(FATAL_ERROR "no folders found under ${SOURCE_DIR}/lib or ${SOURCE_DIR}/tools")
  endif()
  foreach(folder ${folders})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${folder})
    sources_of(${folder} sources)
    if(name MATCHES "^lib/")
      forbid_includes("${sources}" "tools/" "" "(a library) includes a program's header")
    else()
      forbid_includes("${sources}" "tools/" "${name}/" "includes another program's header")
    endif()
    forbid_private_includes("${sources}" ${name})
    check_include_cycles(${name})
  endforeach()
  if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "levels broken:\n  ${text}")
  endif()
  list(JOIN untied " and " names)
  message(STATUS "library < lib/ < tools/: no library includes a program, no program another, "
                 "no folder a private header but its own, no include cycle in ${names}")
  return()
elseif(LEVEL STREQUAL "core")
  # The core's modules stand in floors but for one knot around the network,
  # its alphabets and its labels, kept small; the ground under everything
  # (memory, errors, heaps, containers, the records errors read) stands in
  # no cycle.
  check_include_cycles(core FOLD_INTERNAL LIMIT 15 GROUND memory errors heap containers context_records)
  if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "core's floors broken:\n  ${text}")
  endif()
  message(STATUS "core: no include cycle of more than 15 modules, none through its ground")
  return()
elseif(NOT LEVEL STREQUAL "library")
  message(FATAL_ERROR "LEVEL must be library, core or programs")
endif()

# The library includes nothing of the levels above it, and a layer no
# other layer's `*_internal.h`.
foreach(layer ${layers})
  sources_of(${SOURCE_DIR}/${layer} sources)
  forbid_includes("${sources}" "lib/|tools/" "" "(the library) includes a level above it")
  forbid_includes("${sources}" "[^\">]*_internal[.]h" "${layer}/[^/\">]*_internal[.]h"
                  "includes another layer's private header")
endforeach()

# Includes.
set(index 0)
foreach(layer ${layers})
  math(EXPR next "${index} + 1")
  set(higher)
  if(next LESS layer_count)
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
  if(next LESS layer_count)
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
message(STATUS "platform < core < calculus < formats < compilers < library: no include or call runs up the layers")
