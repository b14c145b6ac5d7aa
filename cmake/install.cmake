# Installation: the programs (tools/, each installing itself), the shared
# libraries vantlew and probinw with their public headers, the static core
# archive, pkg-config files (vantlew.pc, probinw.pc) and the CMake package
# vantle (find_package(vantle) gives vantle::vantlew, vantle::vantlew_static
# and vantle::probinw).
#
# Layout under the prefix:
#   include/vantle/{core,calculus,formats,compilers,library}/*.h   vantlew's public headers,
#       which include each other as "core/x.h": a client compiles with
#       -I<prefix>/include/vantle (the flag both package files carry)
#   include/probinw.h                             probinw's C interface
#   lib/libvantlew.so.2, libvantlew.a (and libvantlew_static.a, a link to
#       it), libprobinw.so.2
#   lib/pkgconfig/{vantlew,probinw}.pc, lib/cmake/vantle/
#   share/man/man1, man3, man5, man7
#   share/doc/vantle/README.md, examples/ (the tutorial's files) and
#       man-examples/ (the files the manual pages' examples use)

# The public headers: every header of the layers except the private ones
# (private_headers.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/private_headers.cmake)
file(GLOB_RECURSE VANTLE_PUBLIC_HEADERS RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/core/*.h ${PROJECT_SOURCE_DIR}/calculus/*.h
     ${PROJECT_SOURCE_DIR}/formats/*.h ${PROJECT_SOURCE_DIR}/compilers/*.h ${PROJECT_SOURCE_DIR}/library/*.h
     ${PROJECT_SOURCE_DIR}/platform/*.h)
foreach(pattern ${VANTLE_PRIVATE_HEADER_PATTERNS})
  list(FILTER VANTLE_PUBLIC_HEADERS EXCLUDE REGEX "${pattern}")
endforeach()
foreach(header ${VANTLE_PUBLIC_HEADERS})
  get_filename_component(header_dir ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantle/${header_dir})
endforeach()

target_include_directories(vantlew INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/vantle>)
target_compile_features(vantlew INTERFACE cxx_std_20)
install(TARGETS vantlew EXPORT vantleTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The archive: linked with -static and `pkg-config --static --libs vantlew`,
# or through vantle::vantlew_static; the name it had before stays as a link.
target_include_directories(vantlew_static INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                                    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/vantle>)
target_compile_features(vantlew_static INTERFACE cxx_std_20)
install(TARGETS vantlew_static EXPORT vantleTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(CODE "file(CREATE_LINK libvantlew.a
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/libvantlew_static.a\" SYMBOLIC)")
set(VANTLE_PACKAGE_TARGETS "vantle::vantlew")
if(TARGET probinw)
  target_include_directories(probinw INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/lib/lookup>
                                               $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(TARGETS probinw EXPORT vantleTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/lib/lookup/probinw.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

# pkg-config files find the prefix from their own place, so that an
# installation can move (cmake --install --prefix, DESTDIR).
file(RELATIVE_PATH VANTLE_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" VANTLE_PC_TO_PREFIX "${VANTLE_PC_TO_PREFIX}")
file(RELATIVE_PATH VANTLE_PC_INCLUDEDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
file(RELATIVE_PATH VANTLE_PC_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
foreach(package vantlew probinw)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${package}.pc.in ${PROJECT_BINARY_DIR}/${package}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${package}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

include(CMakePackageConfigHelpers)
set(VANTLE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vantle)
install(EXPORT vantleTargets NAMESPACE vantle:: FILE vantleTargets.cmake DESTINATION ${VANTLE_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vantleConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/vantleConfig.cmake INSTALL_DESTINATION ${VANTLE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vantleConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vantleConfig.cmake ${PROJECT_BINARY_DIR}/vantleConfigVersion.cmake
        DESTINATION ${VANTLE_CMAKE_DIR})

# Manual pages: the programs (section 1), the libraries (section 3), the
# lexicon and rule files (section 5) and the regular-expression language
# (section 7).
foreach(section 1 3 5 7)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/man/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          FILES_MATCHING PATTERN "*.${section}" PATTERN "examples" EXCLUDE)
endforeach()

# Documents: the README, the tutorial's files and those of the manual
# pages' examples.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/man/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/man-examples)
