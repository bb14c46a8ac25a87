# The help viewer under X (fixture help files and manual pages).
set(XYLVIEW_TESTS ${CMAKE_CURRENT_LIST_DIR})
add_library(xylview_paths_fixture STATIC ${XYLVIEW_TESTS}/paths_fixture.cpp)
target_include_directories(xylview_paths_fixture PUBLIC ${XYLVIEW_TESTS} ${CMAKE_CURRENT_SOURCE_DIR})

# The fixture's definitions come first on the link line, as an object, so
# that the generated unit of the configured installation is not linked.
xyl_add_xtest(xylview_help_test
  SOURCES ${XYLVIEW_TESTS}/help_test.cpp ${XYLVIEW_TESTS}/paths_fixture.cpp
  LIBS xylview_windows_fixture xylview_logic xylview_windows xylview_logic
  SANITIZER_CLEAN)
