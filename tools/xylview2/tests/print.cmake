# The print command's runner (no X): a logging stand-in print command, the
# real lp and a private CUPS scheduler started by the tests.
add_executable(xylview_print_standin ${CMAKE_CURRENT_LIST_DIR}/print_standin.cpp)
add_library(xylview_cups_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/cups_fixture.cpp)
target_include_directories(xylview_cups_fixture PUBLIC ${CMAKE_CURRENT_LIST_DIR})

xyl_add_gtest(xylview_printrun_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/printrun_test.cpp ${CMAKE_CURRENT_LIST_DIR}/paths_fixture.cpp
  LIBS xylview_core xylview_cups_fixture)
target_compile_definitions(xylview_printrun_test PRIVATE
  XYL_PRINT_STANDIN="$<TARGET_FILE:xylview_print_standin>")
add_dependencies(xylview_printrun_test xylview_print_standin)

# The Print dialogs under X on a loaded trace, with the fixture's paths.
xyl_add_xtest(xylview_print_xtest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_xtest.cpp ${CMAKE_CURRENT_LIST_DIR}/paths_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/select_xfixture.cpp
  LIBS xylview_windows_fixture xylview_windows xylview_logic xylview_windows xylu_fixture
       probepoint_ctl xylview_cups_fixture
  NO_DEPTH8 SANITIZER_CLEAN)
target_compile_definitions(xylview_print_xtest PRIVATE
  XYL_PRINT_STANDIN="$<TARGET_FILE:xylview_print_standin>")
add_dependencies(xylview_print_xtest xylview_print_standin)

# The table unit's own report printed, on the sample job's dataset.
xyl_add_xtest(xylview_print_table_xtest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_table_xtest.cpp ${CMAKE_CURRENT_LIST_DIR}/paths_fixture.cpp
  LIBS ${XYL_MOTIF_LIB} xylview_intervals_fixture
  NO_DEPTH8)
target_compile_definitions(xylview_print_table_xtest PRIVATE
  XYL_PRINT_STANDIN="$<TARGET_FILE:xylview_print_standin>")
add_dependencies(xylview_print_table_xtest xylview_print_standin xylgen xylmerge)
