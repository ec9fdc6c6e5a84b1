include(${CMAKE_CURRENT_LIST_DIR}/VellicorTestSuites.cmake)

# vl_add_area(<target> [DIR <folder>] [DEPS <libs>...] [TEST_DEPS <libs>...]
#             [EXCLUDE <regex>...] [UNITY_SKIP <regex>...] [PIE_TESTS])
#
# One static library from every .cpp below DIR (default: the calling folder),
# except files under tests/, fuzz/ or bench/ and those matching EXCLUDE.
# Every tests/*.cpp below DIR goes into one GoogleTest program <target>_tests;
# CTest runs it once per test suite, and its main runs each case of the
# suite in a process of its own. Test files matching UNITY_SKIP are compiled
# on their own (see vl_test_compile_settings); prefer matching the file name
# to its folder, so the entry survives a move.
#
# A position-independent sanitized test program spends most of its start in
# the loader, which rewrites millions of pointers (the whole data segment)
# before main: test programs are linked at a fixed address instead. PIE_TESTS
# keeps the program's own layout for tests that look at it (crash reports
# with module offsets, as the real program writes them).

# The tests start many small Python clients. Where python3 on the PATH is a
# version manager's shim (a shell script that looks the version up on every
# start: more than a second of processor time each), that cost came with
# every one. The tests get a folder holding only a link to the interpreter
# python3 stands for here, first on their PATH: the same Python, started
# directly, and no other program found differently.
set(VL_TEST_PATH "")
execute_process(COMMAND python3 -c "import sys; print(sys.executable)"
  OUTPUT_VARIABLE vl_python OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE vl_python_rc ERROR_QUIET)
if(vl_python_rc EQUAL 0 AND IS_ABSOLUTE "${vl_python}" AND EXISTS "${vl_python}")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-python)
  file(CREATE_LINK ${vl_python} ${CMAKE_BINARY_DIR}/test-python/python3 SYMBOLIC)
  set(VL_TEST_PATH ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${CMAKE_BINARY_DIR}/test-python")
endif()

# Compile settings of the test programs. Every test file pulls in GoogleTest,
# jsoncpp and the fixtures' headers, and parsing those costs more than the
# test code itself; a unity build parses them once per batch of files.
# Each test file keeps its cases and helpers in a namespace named after the
# file (vl_test_<File>, or the anonymous one inside it), so two files' helpers
# of the same name never meet in a batch, whichever files share it. Files that
# include a header whose macros break the files after them (Xlib's Status and
# None, Qt's signals and emit) are listed in their area's UNITY_SKIP or keep
# unity builds off.
option(VELLICOR_UNITY_TESTS "Compile the test programs as unity builds" ON)
set(VELLICOR_UNITY_BATCH 8 CACHE STRING "Test files per unity batch")
function(vl_test_compile_settings target)
  if(VELLICOR_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${VELLICOR_UNITY_BATCH})
  endif()
endfunction()

function(vl_add_area target)
  cmake_parse_arguments(A "PIE_TESTS" "DIR" "DEPS;TEST_DEPS;EXCLUDE;UNITY_SKIP" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE all_src CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.c)
  set(lib_src "")
  set(test_src "")
  foreach(f IN LISTS all_src)
    file(RELATIVE_PATH rel ${A_DIR} ${f})
    set(skip FALSE)
    foreach(rx IN LISTS A_EXCLUDE)
      if(rel MATCHES "${rx}")
        set(skip TRUE)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    if(rel MATCHES "(^|/)tests/")
      list(APPEND test_src ${f})
      foreach(rx IN LISTS A_UNITY_SKIP)
        if(rel MATCHES "${rx}")
          set_source_files_properties(${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    elseif(rel MATCHES "(^|/)(fuzz|bench)/")
      # built elsewhere
    else()
      list(APPEND lib_src ${f})
    endif()
  endforeach()

  if(lib_src)
    add_library(${target} STATIC ${lib_src})
    target_link_libraries(${target} PUBLIC ${A_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${A_DEPS})
  endif()

  if(VELLICOR_TESTS AND test_src)
    add_executable(${target}_tests ${test_src})
    vl_test_compile_settings(${target}_tests)
    target_link_libraries(${target}_tests PRIVATE ${target} ${A_TEST_DEPS}
      GTest::gmock vl_test_main)
    target_compile_definitions(${target}_tests PRIVATE
      VL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    if(NOT A_PIE_TESTS)
      target_link_options(${target}_tests PRIVATE -no-pie)
    endif()
    vl_add_test_suites(${target}_tests
      LIST_TIMEOUT 60
      TIMEOUT_PER_CASE 300
      PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0"
                 ${VL_TEST_PATH})
  endif()
endfunction()
