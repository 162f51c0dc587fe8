include(OvUnity)

# ov_library(NAME <name> [SOURCES ...] [TESTS ...] [PEER_TESTS ...] [DEPS ...] [TEST_DEPS ...]
#            [TEST_LABELS ...])
#
# Declares the static library ov_<name> from SOURCES (an INTERFACE library while it has none),
# linked to DEPS, and, when tests are on, the test executable ov_<name>_tests from TESTS.
# Each test suite of TESTS becomes one CTest entry (one process for all its cases) labelled
# <name> (plus TEST_LABELS); ov_per_case_suites keeps chosen suites one entry per case. PEER_TESTS
# (tests that start a real server) go to a second executable ov_<name>_peer_tests, whose cases
# are one CTest entry each, labelled <name> and peer; so are all cases of a library whose
# TEST_LABELS hold peer.
# Test sources run with the library's source folder as working directory, so testdata/
# beside a test is found by a relative path.
function(ov_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;TESTS;PEER_TESTS;DEPS;TEST_DEPS;TEST_LABELS"
                        ${ARGN})
  set(lib ov_${ARG_NAME})
  if(ARG_SOURCES)
    add_library(${lib} STATIC ${ARG_SOURCES})
    target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${lib} PUBLIC ${ARG_DEPS} Threads::Threads)
    ov_unity(${lib})
    if(ARG_NAME MATCHES "^testing")
      ov_test_code(${lib})
    else()
      ov_program_pch(${lib})
    endif()
  else()
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${lib} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()

  if(NOT OV_TESTS OR NOT ARG_TESTS)
    return()
  endif()
  if(OV_ONLY_LIBS AND NOT ARG_NAME IN_LIST OV_ONLY_LIBS)
    return()
  endif()
  set(labels ${ARG_NAME} ${ARG_TEST_LABELS})
  # A case that starts a server takes seconds and may leave ports or processes behind: those
  # keep a process and a time-out each.
  set(grouped ON)
  if("peer" IN_LIST labels)
    set(grouped OFF)
  endif()
  ov_test_executable(${lib}_tests ${lib} "${ARG_TESTS}" "${ARG_TEST_DEPS}" "${labels}" 0
                     ${grouped})
  if(ARG_PEER_TESTS)
    # A case that starts a server takes seconds where a unit case takes milliseconds: started
    # first, the long cases no longer stretch the end of a parallel run.
    ov_test_executable(${lib}_peer_tests ${lib} "${ARG_PEER_TESTS}" "${ARG_TEST_DEPS}"
                       "${ARG_NAME};peer" 5 OFF)
  endif()
endfunction()

# ov_test_code(<target>)
# Test code (cases, fixtures, the peers' launchers) is compiled for less than the program's own
# libraries, which keep the build's flags, so the tests exercise the program as built:
# - in an optimized build without optimization, with line tables only: the test code was three
#   fifths of that build's compile time at -O2 with full debug information, took two fifths
#   less at -O1 and a fifth less again at -O0 (what it does, it does by calling the program's
#   optimized code);
# - in the fuzz build without libFuzzer's coverage counters, which only the fuzz targets read
#   (no fuzz target links test code): objects a third smaller, an eighth less compile time.
function(ov_test_code target)
  if(OV_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$")
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      target_compile_options(${target} PRIVATE -O0 -gline-tables-only)
    else()
      target_compile_options(${target} PRIVATE -O0 -g1)
    endif()
  endif()
endfunction()

# The standard headers that most of the program's sources include, parsed once into one
# precompiled header that every library of the program reuses: each batch of sources parsed
# them anew before. Only the standard library goes in, so no library sees a project header it
# does not include (a build with OV_PCH=OFF and OV_UNITY=OFF still proves each source names
# its own includes).
set(OV_PROGRAM_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstddef> <cstdint> <cstring>
  <functional> <map> <memory> <mutex> <optional> <string> <string_view> <thread>
  <unordered_map> <utility> <vector>)

# ov_program_pch(<library>)
# The library of the program reuses the one precompiled header of ov_program_pch, an object
# library of no code compiled with the flags every library of the program has (test code has
# flags of its own and keeps the test header).
function(ov_program_pch target)
  if(NOT OV_PCH)
    return()
  endif()
  if(NOT TARGET ov_program_pch)
    set(source ${CMAKE_BINARY_DIR}/ov_program_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled header of this target is used.\n")
    add_library(ov_program_pch OBJECT ${source})
    target_precompile_headers(ov_program_pch PRIVATE ${OV_PROGRAM_PCH_HEADERS})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Without it ccache cannot tell whether a precompiled header is current.
      target_compile_options(ov_program_pch PRIVATE -Xclang -fno-pch-timestamp)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ov_program_pch)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

# The project headers in the precompiled test header of the libraries from the core up.
set(OV_TEST_PCH_CORE_HEADERS
  [["core/TCoreFactory.h"]] [["core/TTavrixCore.h"]] [["testing/TModelTestCore.h"]]
  [["testing/TTempDir.h"]])

# ov_depends_on(<target> <dependency> <result variable>)
# Whether the target is the dependency or links it, directly or through the libraries it
# links (only those declared so far are followed).
function(ov_depends_on target dependency result)
  set(found OFF)
  set(queue ${target})
  set(seen "")
  while(queue AND NOT found)
    list(POP_FRONT queue current)
    if(current STREQUAL dependency)
      set(found ON)
    elseif(TARGET ${current} AND NOT current IN_LIST seen)
      list(APPEND seen ${current})
      get_target_property(type ${current} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
      else()
        get_target_property(links ${current} LINK_LIBRARIES)
      endif()
      if(links)
        list(APPEND queue ${links})
      endif()
    endif()
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# One test executable of ov_library: its suites (grouped ON) or cases (OFF) are CTest entries
# with the given labels and CTest cost (how soon a parallel run starts them).
function(ov_test_executable exe lib sources deps labels cost grouped)
  # The two folders of testing/TestDirs.h: only this generated object holds absolute paths.
  set(dirs_source ${CMAKE_CURRENT_BINARY_DIR}/${exe}_dirs.cpp)
  file(CONFIGURE OUTPUT ${dirs_source} CONTENT [=[
#include "testing/TestDirs.h"

const std::string& OvTestSourceDir() {
  static const std::string dir = "@CMAKE_CURRENT_SOURCE_DIR@";
  return dir;
}
const std::string& OvTestBinaryDir() {
  static const std::string dir = "@CMAKE_BINARY_DIR@";
  return dir;
}
]=] @ONLY)
  add_executable(${exe} ${sources} ${dirs_source})
  target_link_libraries(${exe} PRIVATE ${lib} ${deps} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${exe} PRIVATE -include testing/TestDirs.h)
  ov_unity(${exe})
  ov_test_code(${exe})
  # Built without the precompiled header (below), the generated source stays out of the batches.
  set_source_files_properties(${dirs_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  # Every test source parses GoogleTest and GoogleMock first; compiled once for all of them,
  # they cost a third of each test object less.
  if(OV_TEST_PCH)
    # One precompiled header serves every test executable of a tier: they compile with the
    # same flags (a definition of their own, as the statistics tests' font file, does not touch
    # these headers; a compiler that finds the header unfit says so, and -Werror stops the
    # build). The tests of the libraries from the core up also find the manager's headers and
    # its test fixture in theirs: half of all test sources include them, and parsing them was
    # a third of such a source's front end. The lower libraries' tests keep the test framework
    # alone, so they see no header above their library.
    ov_depends_on(${lib} ov_core above_core)
    if(above_core)
      set(tier CORE)
      set(headers <gtest/gtest.h> <gmock/gmock.h> ${OV_TEST_PCH_CORE_HEADERS})
    else()
      set(tier BASE)
      set(headers <gtest/gtest.h> <gmock/gmock.h>)
    endif()
    get_property(pch_owner GLOBAL PROPERTY OV_TEST_PCH_OWNER_${tier})
    if(pch_owner)
      target_precompile_headers(${exe} REUSE_FROM ${pch_owner})
    else()
      target_precompile_headers(${exe} PRIVATE ${headers})
      set_property(GLOBAL PROPERTY OV_TEST_PCH_OWNER_${tier} ${exe})
    endif()
    set_source_files_properties(${dirs_source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Without it ccache cannot tell whether a precompiled header is current.
      target_compile_options(${exe} PRIVATE -Xclang -fno-pch-timestamp)
    endif()
  endif()
  list(GET labels 0 first_label)
  set_property(TARGET ${exe} PROPERTY OV_TEST_LABELS "${labels}")
  # Each start and exit of a sanitized executable (its leak check) costs about 0.2 CPU s, more
  # than most unit cases: a suite runs in one process unless ov_per_case_suites names it.
  if(grouped)
    set(per_case "$<JOIN:$<TARGET_PROPERTY:${exe},OV_PER_CASE_SUITES>,|>")
  else()
    set(per_case ".")
  endif()
  # The executable lists its cases once linked; the script it writes registers the entries.
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_ctest.cmake)
  add_custom_command(TARGET ${exe} POST_BUILD
    BYPRODUCTS ${ctest_file}
    COMMAND ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:${exe}> -D CTEST_FILE=${ctest_file}
            -D WORKING_DIR=${CMAKE_CURRENT_SOURCE_DIR} -D TESTS_VAR=${exe}_TESTS
            -D LABEL=${first_label} -D COST=${cost} -D PER_CASE=${per_case}
            -D DISCOVERY_TIMEOUT=60 -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/OvTestSuites.cmake
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${ctest_file}\")\n"
    "  include(\"${ctest_file}\")\n"
    "else()\n"
    "  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  # The listing script takes one label, so the other labels are set by a script CTest reads
  # after the registered tests.
  list(LENGTH labels label_count)
  if(label_count GREATER 1)
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_labels.cmake)
    file(WRITE ${labels_file}
      "if(${exe}_TESTS)\n  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

# ov_per_case_suites(<test executable> <regex>)
# The suites of the executable whose names match the regular expression get one CTest entry per
# case (Suite.Case), each in a process of its own: for suites whose cases are long (a time-out
# each, and a cost per case). Say why beside the call.
function(ov_per_case_suites exe regex)
  if(TARGET ${exe})
    set_property(TARGET ${exe} APPEND PROPERTY OV_PER_CASE_SUITES "${regex}")
  endif()
endfunction()

# ov_serial_tests(<test executable> <regex>)
# The CTest entries of the executable (Suite, or Suite.Case where a suite runs per case) whose
# names match the regular expression run alone (CTest's RUN_SERIAL): for cases that load the
# whole machine on purpose. They also get the label "alone", so that a run can keep them for a
# moment when nothing else (a build behind the tests) loads the machine. Call it in the folder
# that declared the executable, after its ov_library.
function(ov_serial_tests exe regex)
  if(NOT TARGET ${exe})
    return()
  endif()
  get_property(labels TARGET ${exe} PROPERTY OV_TEST_LABELS)
  list(APPEND labels alone)
  set(serial_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_serial.cmake)
  file(WRITE ${serial_file}
    "foreach(test IN LISTS ${exe}_TESTS)\n"
    "  if(test MATCHES \"${regex}\")\n"
    "    set_tests_properties(\${test} PROPERTIES RUN_SERIAL TRUE LABELS \"${labels}\")\n"
    "  endif()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${serial_file})
endfunction()

# ov_test_cost(<test executable> <regex> <cost>)
# The CTest entries of the executable whose names match the regular expression get the cost
# (about their seconds): a parallel run starts the costliest first, so a long case does not
# begin last and hold the run open alone. Call it after the folder's ov_library.
function(ov_test_cost exe regex cost)
  if(NOT TARGET ${exe})
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${regex}" tag)
  set(cost_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_cost_${tag}.cmake)
  file(WRITE ${cost_file}
    "foreach(test IN LISTS ${exe}_TESTS)\n"
    "  if(test MATCHES \"${regex}\")\n"
    "    set_tests_properties(\${test} PROPERTIES COST ${cost})\n"
    "  endif()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${cost_file})
endfunction()

# ov_fuzzer(NAME <name> SOURCE <file> DEPS ...)
# A libFuzzer target fuzz_<name>, built only with OV_FUZZ (clang). Its seed corpus is the
# folder <name>_corpus beside the source; tools/run-fuzzers.sh runs each for a bounded time.
# All targets are linked into one executable, ov_fuzz, and each fuzz_<name> is a symbolic link
# to it that picks its target by the name it was started under: linked one by one, the targets
# cost a sanitized link each, a tenth of the ASan build's CPU for 42 of them.
# ov_fuzz_executable() makes it, after the last ov_fuzzer.
if(OV_FUZZ AND NOT TARGET ov_fuzzers)
  add_custom_target(ov_fuzzers)
endif()
function(ov_fuzzer)
  cmake_parse_arguments(ARG "" "NAME;SOURCE" "DEPS" ${ARGN})
  if(NOT OV_FUZZ)
    return()
  endif()
  get_filename_component(source ${ARG_SOURCE} ABSOLUTE)
  set_property(GLOBAL APPEND PROPERTY OV_FUZZ_NAMES ${ARG_NAME})
  set_property(GLOBAL APPEND PROPERTY OV_FUZZ_SOURCES ${source})
  set_property(GLOBAL APPEND PROPERTY OV_FUZZ_DEPS ${ARG_DEPS})
  get_filename_component(dir ${source} DIRECTORY)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers/fuzz_${ARG_NAME}.corpus "${dir}/${ARG_NAME}_corpus\n")
endfunction()

# ov_fuzz_executable()
# The one fuzz executable of every ov_fuzzer. Each target's source is compiled with its
# entry points renamed after the target, and a generated main part hands libFuzzer the one
# that argv[0] names. Its libraries are linked in the order the targets gave them, so a
# target's own copy of a unit (an object library ahead of its library, as the settings
# target's password hash) replaces the library's copy for every target: the executable only
# fuzzes. Started under a name of no target, it lists them and fails.
function(ov_fuzz_executable)
  get_property(names GLOBAL PROPERTY OV_FUZZ_NAMES)
  if(NOT OV_FUZZ OR NOT names)
    return()
  endif()
  get_property(sources GLOBAL PROPERTY OV_FUZZ_SOURCES)
  get_property(deps GLOBAL PROPERTY OV_FUZZ_DEPS)
  list(REMOVE_DUPLICATES deps)
  set(declarations "")
  set(entries "")
  set(links "")
  foreach(name source IN ZIP_LISTS names sources)
    set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS
      "LLVMFuzzerTestOneInput=OvFuzzTestOneInput_${name};LLVMFuzzerInitialize=OvFuzzInitialize_${name}")
    string(APPEND declarations
      "int OvFuzzTestOneInput_${name}(const uint8_t* data, size_t size);\n"
      "[[gnu::weak]] int OvFuzzInitialize_${name}(int* argc, char*** argv);\n")
    string(APPEND entries
      "    {\"fuzz_${name}\", OvFuzzTestOneInput_${name}, OvFuzzInitialize_${name}},\n")
    list(APPEND links COMMAND ${CMAKE_COMMAND} -E create_symlink ov_fuzz fuzz_${name})
  endforeach()
  set(main ${CMAKE_BINARY_DIR}/ov_fuzz_main.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT [=[
// Generated by ov_fuzz_executable(): picks the fuzz target that argv[0] names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
@declarations@}

namespace {

struct Target {
  const char* name;
  int (*testOneInput)(const uint8_t* data, size_t size);
  int (*initialize)(int* argc, char*** argv);  // null where the target has none
};

constexpr Target kTargets[] = {
@entries@};

const Target* chosen = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* slash = std::strrchr((*argv)[0], '/');
  const char* name = slash != nullptr ? slash + 1 : (*argv)[0];
  for (const Target& target : kTargets) {
    if (std::strcmp(target.name, name) == 0) chosen = &target;
  }
  if (chosen == nullptr) {
    std::fprintf(stderr, "%s: start it as one of these names (symbolic links to it):\n", name);
    for (const Target& target : kTargets) std::fprintf(stderr, "  %s\n", target.name);
    std::exit(2);
  }
  return chosen->initialize != nullptr ? chosen->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return chosen->testOneInput(data, size);
}
]=] @ONLY)
  add_executable(ov_fuzz ${main} ${sources})
  target_link_libraries(ov_fuzz PRIVATE ${deps})
  target_link_options(ov_fuzz PRIVATE -fsanitize=fuzzer)
  set_target_properties(ov_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_custom_command(TARGET ov_fuzz POST_BUILD ${links}
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers VERBATIM)
  # The standard headers parsed once for all the targets' sources (the libraries' precompiled
  # header does not fit: an executable compiles position independent for an executable).
  if(OV_PCH)
    target_precompile_headers(ov_fuzz PRIVATE ${OV_PROGRAM_PCH_HEADERS})
    target_compile_options(ov_fuzz PRIVATE -Xclang -fno-pch-timestamp)
  endif()
  add_dependencies(ov_fuzzers ov_fuzz)
endfunction()
