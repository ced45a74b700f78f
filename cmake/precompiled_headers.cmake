# Precompiled headers. The JSON library is included by nearly every source
# file, and GoogleTest with GMock by every suite; parsing them once per build
# instead of once per file is most of what a clean build can save. Two small
# targets compile the two headers; every C++ target of ours reuses one of
# them (REUSE_FROM), so each is compiled once per build folder.
#
# A compiler refuses a precompiled header made with other macros or flags
# (for example the -pthread of the GTK libraries), and -Winvalid-pch in
# orvane_warnings says so; targets whose flags differ are left out.

set(ORVANE_PCH_CORE_HEADERS
  <algorithm> <chrono> <cstddef> <cstdint> <expected> <filesystem> <functional>
  <map> <memory> <optional> <span> <string> <string_view> <utility> <vector>
  <nlohmann/json.hpp>)
set(ORVANE_PCH_TEST_HEADERS ${ORVANE_PCH_CORE_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
# The libraries that change the compiler's flags (GTK and WebKitGTK bring
# -pthread): a target that takes them compiles without a precompiled header.
set(ORVANE_PCH_OTHER_FLAGS "^PkgConfig::.*(GTK|WEBKIT)")

# A target whose only work is compiling one precompiled header.
function(orvane_pch_donor name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the precompiled header of ${name}.\n")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvane_warnings)
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# Every build-system target defined in dir and the folders below it.
function(orvane_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    orvane_targets_under(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The names of what target's compilation takes usage requirements from: what
# it links, and what those pass on. Imported targets found in other folders
# are not visible here, so they are named but not followed.
function(orvane_link_closure target out)
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    set(links)
    if(current STREQUAL target)
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(usage ${current} INTERFACE_LINK_LIBRARIES)
    if(usage)
      list(APPEND links ${usage})
    endif()
    list(FILTER links EXCLUDE REGEX "\\$<")
    list(APPEND pending ${links})
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Gives each of our C++ targets (those that take orvane_warnings) one of the
# two precompiled headers: the suites' one if it is test code that links
# GoogleTest, else the core one. Called once, after every folder has defined
# its targets.
function(orvane_precompile_headers)
  # GCC 12 drops the diagnostic pragmas of a precompiled header, among them
  # the standard library's own silencing of its false -Warray-bounds and
  # -Wstringop-* findings, which then show in our code when it optimises.
  # GCC's precompiled headers with debug information are also so large that
  # loading one costs about as much as parsing the headers it holds.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
     AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  orvane_pch_donor(orvane_pch_core HEADERS ${ORVANE_PCH_CORE_HEADERS} LIBS orvane_base)
  if(BUILD_TESTING OR NOT DEFINED BUILD_TESTING)
    find_package(GTest QUIET)
  endif()
  if(TARGET GTest::gtest)
    orvane_pch_donor(orvane_pch_tests HEADERS ${ORVANE_PCH_TEST_HEADERS}
                     LIBS orvane_base GTest::gtest GTest::gmock orvane_test_code)
  endif()

  orvane_targets_under(${PROJECT_SOURCE_DIR} targets)
  list(REMOVE_ITEM targets orvane_pch_core orvane_pch_tests)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(NOT "orvane_warnings" IN_LIST direct)
      continue()
    endif()
    orvane_link_closure(${target} closure)
    set(flag_changers ${closure})
    list(FILTER flag_changers INCLUDE REGEX "${ORVANE_PCH_OTHER_FLAGS}")
    if(flag_changers)
      continue()
    endif()
    # A header is only taken with the optimisation it was compiled with.
    if("orvane_test_code" IN_LIST direct)
      if("GTest::gtest" IN_LIST closure AND TARGET orvane_pch_tests)
        target_precompile_headers(${target} REUSE_FROM orvane_pch_tests)
      endif()
    else()
      target_precompile_headers(${target} REUSE_FROM orvane_pch_core)
    endif()
  endforeach()
endfunction()
