# xyl_add_gtest(NAME SOURCES src... [LIBS lib...] [LABELS label...])
# One GoogleTest program; every test case runs in its own process through
# CTest, since the units under test keep process-wide state.
function(xyl_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}"
               # One variable per property: a list value would be split
               # into separate properties by the discovery step.
               ENVIRONMENT "XYL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               ENVIRONMENT_MODIFICATION "XYL_BINARY_DIR=set:${PROJECT_BINARY_DIR}")
endfunction()

# xyl_add_fuzzer(NAME SOURCES src... [LIBS lib...]): a libFuzzer target,
# built only when XYL_FUZZ is on (clang).
function(xyl_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(XYL_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    set_property(GLOBAL APPEND PROPERTY XYL_FUZZERS ${name})
  endif()
endfunction()

# X tests: xyl_add_xtest (runs each test under its own virtual X server).
include(${CMAKE_CURRENT_LIST_DIR}/XylXTest.cmake)
