# The generated readers of the property-list and prolog texts. Each
# scanner and parser is generated into the build tree and compiled as C++
# with the generator's own code exempt from -Werror. The prolog reader is
# generated twice from one scanner and one grammar: the pre-pass (prefix
# preprolog_) and the main pass (prefix prolog_) differ only in their
# actions, chosen by PROLOG_PREPASS.
find_package(BISON 3.0 REQUIRED)

set(VANTLE_GENERATED_OPTIONS "-Wno-error;-Wno-unused-function;-Wno-sign-compare;-Wno-unused-parameter;-Wno-unused-but-set-variable")

flex_target(propio_scanner ${CMAKE_CURRENT_SOURCE_DIR}/propio_scanner.l
            ${CMAKE_CURRENT_BINARY_DIR}/propio_scanner.cc)
bison_target(propio_parser ${CMAKE_CURRENT_SOURCE_DIR}/propio_parser.y
             ${CMAKE_CURRENT_BINARY_DIR}/propio_parser.cc
             DEFINES_FILE ${CMAKE_CURRENT_BINARY_DIR}/propio_parser.h)
add_flex_bison_dependency(propio_scanner propio_parser)

set(VANTLE_TEXT_FORMAT_SOURCES ${FLEX_propio_scanner_OUTPUTS} ${BISON_propio_parser_OUTPUTS})

add_custom_target(text_format_sources DEPENDS ${VANTLE_TEXT_FORMAT_SOURCES})
add_dependencies(vantle_formats text_format_sources)
set_source_files_properties(${VANTLE_TEXT_FORMAT_SOURCES} DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTIES
  COMPILE_OPTIONS "${VANTLE_GENERATED_OPTIONS}")
target_include_directories(vantle_formats PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_sources(vantle_formats PRIVATE ${VANTLE_TEXT_FORMAT_SOURCES})

# The prolog reader: one scanner and one grammar, each generated for the
# pre-pass and for the main pass.
foreach(pass prolog preprolog)
  flex_target(${pass}_scanner ${CMAKE_CURRENT_SOURCE_DIR}/prolog_scanner.l
              ${CMAKE_CURRENT_BINARY_DIR}/${pass}_scanner.cc COMPILE_FLAGS "-P${pass}_")
  bison_target(${pass}_parser ${CMAKE_CURRENT_SOURCE_DIR}/prolog_parser.y
               ${CMAKE_CURRENT_BINARY_DIR}/${pass}_parser.cc
               DEFINES_FILE ${CMAKE_CURRENT_BINARY_DIR}/${pass}_parser.h
               COMPILE_FLAGS "-Dapi.prefix={${pass}_}")
  add_flex_bison_dependency(${pass}_scanner ${pass}_parser)
  set(sources ${FLEX_${pass}_scanner_OUTPUTS} ${BISON_${pass}_parser_OUTPUTS})
  add_custom_target(${pass}_sources DEPENDS ${sources})
  add_dependencies(vantle_formats ${pass}_sources)
  set(options "${VANTLE_GENERATED_OPTIONS}")
  if(pass STREQUAL "preprolog")
    list(APPEND options "-DPROLOG_PREPASS")
  endif()
  set_source_files_properties(${sources} DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS "${options}")
  target_sources(vantle_formats PRIVATE ${sources})
endforeach()
target_sources(vantle_formats PRIVATE prolog_reader.cc prolog_writer.cc)
