# The Print dialog with a print command whose child holds its output.
xyl_add_xtest(xylview_print_child_xtest NO_DEPTH8 SANITIZER_CLEAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_child_xtest.cpp ${CMAKE_CURRENT_LIST_DIR}/paths_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/select_xfixture.cpp
  LIBS xylview_windows_fixture xylview_windows xylview_logic xylview_windows xylu_fixture
       probepoint_ctl)
target_compile_definitions(xylview_print_child_xtest PRIVATE
  XYL_PRINT_STANDIN="$<TARGET_FILE:xylview_print_standin>")
add_dependencies(xylview_print_child_xtest xylview_print_standin xylgen xylmerge)
