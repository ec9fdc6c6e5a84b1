include(${CMAKE_CURRENT_LIST_DIR}/VellicorTestSuites.cmake)

# vl_add_area(<target> [DIR <folder>] [DEPS <libs>...] [TEST_DEPS <libs>...]
#             [EXCLUDE <regex>...] [PIE_TESTS])
#
# One static library from every .cpp below DIR (default: the calling folder),
# except files under tests/, fuzz/ or bench/ and those matching EXCLUDE.
# Every tests/*.cpp below DIR goes into one GoogleTest program <target>_tests;
# CTest runs it once per test suite, and its main runs each case of the
# suite in a process of its own.
#
# A position-independent sanitized test program spends most of its start in
# the loader, which rewrites millions of pointers (the whole data segment)
# before main: test programs are linked at a fixed address instead. PIE_TESTS
# keeps the program's own layout for tests that look at it (crash reports
# with module offsets, as the real program writes them).
function(vl_add_area target)
  cmake_parse_arguments(A "PIE_TESTS" "DIR" "DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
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
      PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0")
  endif()
endfunction()
