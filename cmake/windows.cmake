# The Windows build's test set-up, included by the top CMakeLists.txt when
# cross-building (cmake/mingw-w64.cmake). GoogleTest is built from its Debian
# sources; each test case is listed under wine when CTest starts and runs as a
# test of its own. Sources that still call POSIX directly are left out and
# named at configure time, with the tests that need them.

set(KVOTER_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (package googletest)")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KVOTER_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# Not yet built for Windows, as paths from the project root: they still use
# POSIX calls (files, listing, processes, sockets) or need sources that do.
set(KVOTER_WINDOWS_PENDING
)
# Libraries and programs not built for Windows yet (every source pending, or
# linking one that is); test programs do not link them there.
set(KVOTER_WINDOWS_PENDING_TARGETS
)

function(kvoter_windows_pending_source out target_dir source)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${target_dir}/${source})
  if(rel IN_LIST KVOTER_WINDOWS_PENDING)
    set(${out} ${rel} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# kvoter_windows_test_sources(NAME SOURCES_VAR LIBS_VAR): leaves out of both
# lists what is not yet built for Windows.
function(kvoter_windows_test_sources name sources_var libs_var)
  set(kept)
  set(left)
  foreach(src ${${sources_var}})
    kvoter_windows_pending_source(rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    if(rel)
      list(APPEND left ${rel})
    else()
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(libs ${${libs_var}})
  list(REMOVE_ITEM libs ${KVOTER_WINDOWS_PENDING_TARGETS})
  if(left)
    string(REPLACE ";" " " left "${left}")
    message(STATUS "Not yet built for Windows: ${name}: ${left}")
  endif()
  set(${sources_var} ${kept} PARENT_SCOPE)
  set(${libs_var} ${libs} PARENT_SCOPE)
endfunction()

# The ARJ archiver installed beside kvoter.exe: cross-built for x86 from
# Debian's arj source package (fetched once into build-deps/ by
# scripts/setup, or by the build when missing) with our patches, and kept in
# the build folder until the patches change.
set(KVOTER_ARJ_PACKAGE ${PROJECT_SOURCE_DIR}/build-deps/arj-source CACHE PATH
  "Debian's arj source package (.dsc, .orig.tar.gz, .debian.tar.xz)")
set(KVOTER_ARJ_EXE ${CMAKE_BINARY_DIR}/arj/arj.exe)
set(arj_dir ${PROJECT_SOURCE_DIR}/packaging/windows/arj)
file(GLOB arj_patches CONFIGURE_DEPENDS ${arj_dir}/patches/*.patch)
add_custom_command(OUTPUT ${KVOTER_ARJ_EXE}
  COMMAND ${arj_dir}/build-arj ${KVOTER_ARJ_PACKAGE} ${CMAKE_BINARY_DIR}/arj
  DEPENDS ${arj_dir}/build-arj ${arj_dir}/fetch-source ${arj_dir}/series ${arj_patches}
  COMMENT "Cross-building arj.exe from Debian's arj sources"
  VERBATIM)

# Programs the Windows tests find first on their PATH: the archiver.
set(KVOTER_TEST_BIN ${CMAKE_BINARY_DIR}/test-bin)
add_custom_command(OUTPUT ${KVOTER_TEST_BIN}/arj.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${KVOTER_ARJ_EXE} ${KVOTER_TEST_BIN}/arj.exe
  DEPENDS ${KVOTER_ARJ_EXE}
  VERBATIM)
add_custom_target(arj_exe ALL DEPENDS ${KVOTER_ARJ_EXE} ${KVOTER_TEST_BIN}/arj.exe)

# Registers every test case of NAME, listed by running it under wine when
# CTest starts; the archiver is built before it. wine runs each with the tests' environment, given here once
# (a test property could carry only one variable): paths as Windows paths, as
# wine shows the Linux root as drive Z:.
function(kvoter_windows_add_tests name)
  add_dependencies(${name} arj_exe)
  string(REPLACE "/" "\\" test_bin "Z:${KVOTER_TEST_BIN}")
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;KVOTER_SOURCE_DIR=Z:${PROJECT_SOURCE_DIR};KVOTER_FTP_SERVER=Z:${KVOTER_FTP_STATE};WINEPATH=${test_bin};${CMAKE_CROSSCOMPILING_EMULATOR}")
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 600 ${ARGN})
endfunction()

function(kvoter_windows_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    if(NOT sub MATCHES "/googletest")
      kvoter_windows_collect_targets(${sub} more)
      list(APPEND targets ${more})
    endif()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Leaves the pending sources out of every library and program, and the
# pending targets out of the default build.
function(kvoter_windows_drop_pending_sources)
  kvoter_windows_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "LIBRARY|EXECUTABLE")
      continue()
    endif()
    if(target IN_LIST KVOTER_WINDOWS_PENDING_TARGETS)
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
      message(STATUS "Not yet built for Windows: ${target}")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(kept)
    foreach(src ${sources})
      kvoter_windows_pending_source(rel ${dir} ${src})
      if(NOT rel)
        list(APPEND kept ${src})
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES SOURCES "${kept}")
  endforeach()
endfunction()

if(KVOTER_BUILD_TESTS)
  # arj.exe unpacks as Debian's arj does (run under wine by scripts/wine-ctest).
  add_test(NAME arj_matches_debian
    COMMAND ${arj_dir}/check-arj ${KVOTER_ARJ_EXE} ${CMAKE_BINARY_DIR}/arj-check ${PROJECT_SOURCE_DIR}/samples)
  set_tests_properties(arj_matches_debian PROPERTIES TIMEOUT 300)
  # The shipped x86 programs import nothing Windows 7 lacks.
  if(KVOTER_WINDOWS_ARCH STREQUAL "i686")
    add_test(NAME windows7_imports
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-windows-imports $<TARGET_FILE:kvoter> ${KVOTER_ARJ_EXE})
  endif()
endif()
