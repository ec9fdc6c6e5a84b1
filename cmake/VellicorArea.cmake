# vl_add_area(<target> [DIR <folder>] [DEPS <libs>...] [TEST_DEPS <libs>...]
#             [EXCLUDE <regex>...])
#
# One static library from every .cpp below DIR (default: the calling folder),
# except files under tests/, fuzz/ or bench/ and those matching EXCLUDE.
# Every tests/*.cpp below DIR goes into one GoogleTest program <target>_tests;
# each test case runs in a process of its own under CTest.
function(vl_add_area target)
  cmake_parse_arguments(A "" "DIR" "DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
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
    gtest_discover_tests(${target}_tests
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300
                 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0")
  endif()
endfunction()
