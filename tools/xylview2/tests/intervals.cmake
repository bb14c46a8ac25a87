# X tests of the interval definitions, their editor and the configuration
# menu. Fixtures: the sample job merged at test time (xylu_fixture).
set(XYLVIEW_IV_TESTS ${CMAKE_CURRENT_LIST_DIR})
add_library(xylview_intervals_fixture STATIC ${XYLVIEW_IV_TESTS}/intervals_fixture.cpp)
# The stubs of xylview_windows call into xylview_logic, which reads the
# globals of xylview_windows: the pair is listed twice for the linker.
target_link_libraries(xylview_intervals_fixture PUBLIC xylview_windows_fixture xylview_windows
                      xylview_logic xylview_windows xylview_logic xylu_fixture xyl_xtest)
target_include_directories(xylview_intervals_fixture PUBLIC ${XYLVIEW_IV_TESTS})

# Motif first in every program here: its vendor shell must take the place
# of the Intrinsics' own.
xyl_add_xtest(xylview_intervals_test NO_DEPTH8
  SOURCES ${XYLVIEW_IV_TESTS}/intervals_test.cpp
  LIBS ${XYL_MOTIF_LIB} xylview_intervals_fixture)
add_dependencies(xylview_intervals_test xylgen xylmerge)

# The registry and the "Load Intervals" menu, as processes run from test
# trees (T/a/b/defs_probe beside T/lib/yvconfig/); clean under the
# sanitizers, so the sanitizer run takes it too. (The interval test is not:
# Motif's list keeps 8 bytes of a selection it never frees.)
add_executable(xylview_defs_probe ${XYLVIEW_IV_TESTS}/defs_probe.cpp)
target_link_libraries(xylview_defs_probe PRIVATE ${XYL_MOTIF_LIB} xylview_intervals_fixture)
set_target_properties(xylview_defs_probe PROPERTIES OUTPUT_NAME defs_probe)
xyl_add_xtest(xylview_defs_test NO_DEPTH8 SANITIZER_CLEAN
  SOURCES ${XYLVIEW_IV_TESTS}/defs_test.cpp
  LIBS ${XYL_MOTIF_LIB} xylview_intervals_fixture)
add_dependencies(xylview_defs_test xylview_defs_probe xylgen xylmerge)

# The built xylview reading its configuration files, run from a test tree.
xyl_add_xtest(xylview_defs_viewer_test NO_DEPTH8 SANITIZER_CLEAN
  SOURCES ${XYLVIEW_IV_TESTS}/defs_xylview_test.cpp
  LIBS xylview_viewer_process xylu_fixture)
target_compile_definitions(xylview_defs_viewer_test PRIVATE XYLVIEW_PROGRAM="$<TARGET_FILE:xylview>"
  XYLU_CONFIG_SCRIPTS="${PROJECT_SOURCE_DIR}/lib/libxylutil/tests/config_scripts")
add_dependencies(xylview_defs_viewer_test xylview xylgen xylmerge)
