# The viewer's temporary files: made, removed, kept from a forked child's
# signal (no X); and removed when the viewer is ended by a signal (X).
xyl_add_gtest(xylview_tempfile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tempfile_test.cpp ${CMAKE_CURRENT_LIST_DIR}/paths_fixture.cpp
  LIBS xylview_core)

# The viewer ended by a signal while its report and a print job's file
# exist; the viewer runs in a process of its own.
xyl_add_xtest(xylview_tempfile_signal_xtest NO_DEPTH8 SANITIZER_CLEAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tempfile_signal_xtest.cpp ${CMAKE_CURRENT_LIST_DIR}/paths_fixture.cpp
  LIBS ${XYL_MOTIF_LIB} xylview_intervals_fixture)
target_compile_definitions(xylview_tempfile_signal_xtest PRIVATE
  XYL_PRINT_STANDIN="$<TARGET_FILE:xylview_print_standin>")
add_dependencies(xylview_tempfile_signal_xtest xylview_print_standin xylgen xylmerge)
