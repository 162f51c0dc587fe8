# Run after a test executable is linked (cmake -P): lists its GoogleTest cases and writes the
# CTest script that registers them. A suite whose name matches PER_CASE gets one CTest entry per
# case (Suite.Case); every other suite is one entry named after it, run as one process with
# --gtest_filter=Suite.* — a sanitized executable's start and exit cost more than most cases.
#
# Input (-D): EXECUTABLE, CTEST_FILE, WORKING_DIR, TESTS_VAR (the variable that gets the entry
# names, read by the later scripts that set labels, costs and RUN_SERIAL), LABEL, COST,
# PER_CASE (a regular expression on suite names; empty: none), DISCOVERY_TIMEOUT.
foreach(var EXECUTABLE CTEST_FILE WORKING_DIR TESTS_VAR LABEL COST DISCOVERY_TIMEOUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "OvTestSuites.cmake: ${var} not given")
  endif()
endforeach()

execute_process(
  COMMAND "${EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${EXECUTABLE} failed (${result}):\n${output}${errors}")
endif()

# Parameter and type comments ("  # GetParam() = ...") may hold brackets and semicolons, which
# would break the list below; the names themselves never do.
string(REGEX REPLACE " *#[^\n]*" "" output "${output}")
string(REPLACE ";" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")

set(script "")
set(names "")
set(suite "")
set(grouped FALSE)
set(common_properties
  "WORKING_DIRECTORY [==[${WORKING_DIR}]==] LABELS [==[${LABEL}]==] COST ${COST}")

foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    set(grouped TRUE)
    if(NOT PER_CASE STREQUAL "" AND suite MATCHES "${PER_CASE}")
      set(grouped FALSE)
    endif()
    if(grouped)
      string(APPEND script
        "add_test([==[${suite}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES ${common_properties})\n")
      if(suite MATCHES "^DISABLED_")
        string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES DISABLED TRUE)\n")
      endif()
      list(APPEND names "${suite}")
    endif()
  elseif(line MATCHES "^  ([^ ]+)$" AND NOT grouped AND NOT suite STREQUAL "")
    set(name "${suite}.${CMAKE_MATCH_1}")
    # A case on its own may report itself skipped; a grouped suite never does, so that a skip
    # cannot hide a failing case beside it (gtest still prints the skipped ones).
    string(APPEND script
      "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${name}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES ${common_properties}"
      " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    if(suite MATCHES "^DISABLED_" OR name MATCHES "\\.DISABLED_")
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
    list(APPEND names "${name}")
  endif()
endforeach()

string(APPEND script "set(${TESTS_VAR}")
foreach(name IN LISTS names)
  string(APPEND script " [==[${name}]==]")
endforeach()
string(APPEND script ")\n")
file(WRITE "${CTEST_FILE}" "${script}")
