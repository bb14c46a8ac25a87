# xyl_add_xtest(NAME SOURCES src... [LIBS lib...] [LABELS label...] [NO_DEPTH8]
#               [SANITIZER_CLEAN])
# One GoogleTest program of X tests. Every test case runs in its own process
# under its own virtual X server: the program's CROSSCOMPILING_EMULATOR is
# scripts/xvfb-test, which starts it through xvfb-run, and
# gtest_discover_tests uses that emulator both to list the tests and to run
# each one. The tests run once at depth 24 and, unless NO_DEPTH8 is given,
# a second time at depth 8 under the prefix "depth8." (the wrapper takes the
# depth from the extra argument --xyl-depth=8 and hides it from the program).
# Labels: x11, plus the ones given. A program that runs clean under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer says
# SANITIZER_CLEAN: it is labelled xvfb in place of x11, so that the
# sanitizer run (which leaves out the label x11) runs it too.
set(XYL_XTEST_WRAPPER ${PROJECT_SOURCE_DIR}/scripts/xvfb-test)

function(xyl_add_xtest name)
  cmake_parse_arguments(T "NO_DEPTH8;SANITIZER_CLEAN" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} xyl_xtest GTest::gtest GTest::gtest_main)
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${XYL_XTEST_WRAPPER})
  if(T_SANITIZER_CLEAN)
    set(labels xvfb ${T_LABELS})
  else()
    set(labels x11 ${T_LABELS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${labels}"
               ENVIRONMENT "XYL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               ENVIRONMENT_MODIFICATION "XYL_BINARY_DIR=set:${PROJECT_BINARY_DIR}")
  if(NOT T_NO_DEPTH8)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_PREFIX depth8.
      EXTRA_ARGS --xyl-depth=8
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS "${labels}"
                 ENVIRONMENT "XYL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                 ENVIRONMENT_MODIFICATION "XYL_BINARY_DIR=set:${PROJECT_BINARY_DIR}")
  endif()
endfunction()
