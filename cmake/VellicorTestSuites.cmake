# vl_add_test_suites(<target> [WORKING_DIRECTORY <dir>] [TIMEOUT_PER_CASE <s>]
#                    [LIST_TIMEOUT <s>] [PROPERTIES <name> <value>...])
#
# One CTest test per GoogleTest suite of the test program <target>, named
# after the suite ("Suite", "Prefix/Suite", "Suite/0" for a typed one) and
# running it with --gtest_filter=<suite>.*. The test main still runs every
# case in a process of its own, but the program starts once per suite: the
# start of a sanitized test program costs more than most cases take.
#
# The suites are listed when CTest starts (the program may be built after
# configuring), and the list is kept until the program changes. A suite's
# TIMEOUT is TIMEOUT_PER_CASE (default 300 s) times its number of cases; the
# test main's hang watchdog still ends a hung case long before that.
#
# Included again by CTest (in script mode) to write the list.

set(VL_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# The shortest bracket argument [=*[...]=*] that can hold `text`.
function(vl_bracket out text)
  set(eq "=")
  while(text MATCHES "\\]${eq}\\]")
    string(APPEND eq "=")
  endwhile()
  set(${out} "[${eq}[${text}]${eq}]" PARENT_SCOPE)
endfunction()

function(vl_add_test_suites target)
  cmake_parse_arguments(A "" "WORKING_DIRECTORY;TIMEOUT_PER_CASE;LIST_TIMEOUT" "PROPERTIES" ${ARGN})
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT A_TIMEOUT_PER_CASE)
    set(A_TIMEOUT_PER_CASE 300)
  endif()
  if(NOT A_LIST_TIMEOUT)
    set(A_LIST_TIMEOUT 60)
  endif()
  get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi)
    message(FATAL_ERROR "vl_add_test_suites: a multi-configuration generator is not supported (use Ninja)")
  endif()

  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(exe "$<TARGET_FILE:${target}>")
  foreach(v exe base A_WORKING_DIRECTORY A_PROPERTIES VL_TEST_SUITES_SCRIPT)
    vl_bracket(q_${v} "${${v}}")
  endforeach()
  vl_bracket(q_list "${base}.cmake")
  vl_bracket(q_missing "${target}_NOT_BUILT")
  string(CONCAT content
    "if(EXISTS ${q_exe})\n"
    "  if(NOT EXISTS ${q_list}\n"
    "     OR NOT ${q_list} IS_NEWER_THAN ${q_exe}\n"
    "     OR NOT ${q_list} IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"\n"
    "     OR NOT ${q_list} IS_NEWER_THAN ${q_VL_TEST_SUITES_SCRIPT})\n"
    "    include(${q_VL_TEST_SUITES_SCRIPT})\n"
    "    vl_write_test_suites(${q_exe} ${q_list} ${q_A_WORKING_DIRECTORY}\n"
    "      ${A_TIMEOUT_PER_CASE} ${A_LIST_TIMEOUT} ${q_A_PROPERTIES})\n"
    "  endif()\n"
    "  include(${q_list})\n"
    "else()\n"
    "  add_test(${q_missing} ${q_missing})\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# At CTest time: lists the program's cases and writes `list_file`, which
# adds one test per suite.
function(vl_write_test_suites exe list_file work_dir per_case list_timeout properties)
  execute_process(
    COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${work_dir}"
    TIMEOUT ${list_timeout}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${exe} failed (${rc}):\n${output}\n${errors}")
  endif()

  # Only names matter; a parameter's value printed after "#" may hold
  # anything, including what would split or bracket a CMake list.
  string(REPLACE ";" "<semicolon>" output "${output}")
  string(REPLACE "[" "<open>" output "${output}")
  string(REPLACE "]" "<close>" output "${output}")
  string(REPLACE "\\" "<backslash>" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")

  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "  #.*$" "" name "${line}")
    string(STRIP "${name}" name)
    if(name STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^[ \t]")
      if(suite STREQUAL "")
        continue()
      endif()
      math(EXPR cases_${suite_id} "${cases_${suite_id}} + 1")
      if(NOT name MATCHES "^DISABLED_|/DISABLED_")
        set(enabled_${suite_id} TRUE)
      endif()
    elseif(name MATCHES "^(.+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(LENGTH suites suite_id)
      list(APPEND suites "${suite}")
      set(cases_${suite_id} 0)
      # gtest skips a disabled suite, and a suite whose cases are all
      # disabled: CTest shows it as disabled instead of passed.
      set(enabled_${suite_id} FALSE)
      set(suite_off_${suite_id} FALSE)
      if(suite MATCHES "^DISABLED_|/DISABLED_")
        set(suite_off_${suite_id} TRUE)
      endif()
    else()
      # Anything else the program printed while starting.
      set(suite "")
    endif()
  endforeach()

  vl_bracket(q_exe "${exe}")
  vl_bracket(q_dir "${work_dir}")
  set(props "")
  foreach(p IN LISTS properties)
    vl_bracket(q "${p}")
    string(APPEND props " ${q}")
  endforeach()
  set(script "")
  set(id 0)
  foreach(suite IN LISTS suites)
    if(cases_${id} GREATER 0)
      math(EXPR timeout "${cases_${id}} * ${per_case}")
      vl_bracket(q_name "${suite}")
      vl_bracket(q_filter "--gtest_filter=${suite}.*")
      string(APPEND script
        "add_test(${q_name} ${q_exe} ${q_filter})\n"
        "set_tests_properties(${q_name} PROPERTIES WORKING_DIRECTORY ${q_dir} TIMEOUT ${timeout}${props})\n")
      if(NOT enabled_${id} OR suite_off_${id})
        string(APPEND script "set_tests_properties(${q_name} PROPERTIES DISABLED TRUE)\n")
      endif()
    endif()
    math(EXPR id "${id} + 1")
  endforeach()
  file(WRITE "${list_file}" "${script}")
endfunction()
