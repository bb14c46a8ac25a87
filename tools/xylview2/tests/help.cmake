# The help viewer under X (fixture help files and manual pages).
set(XYLVIEW_TESTS ${CMAKE_CURRENT_LIST_DIR})

# paths_fixture.cpp is an object of the program, so that the generated
# unit of the configured installation is not linked.
xyl_add_xtest(xylview_help_test
  SOURCES ${XYLVIEW_TESTS}/help_test.cpp ${XYLVIEW_TESTS}/paths_fixture.cpp
  LIBS xylview_windows_fixture xylview_logic xylview_windows xylview_logic
  SANITIZER_CLEAN)
