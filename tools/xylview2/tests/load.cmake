# X tests of loading a trace onto the timeline and of the viewport (clean
# under the sanitizers: a load, a reload and navigation on the new trace).
xyl_add_xtest(xylview_load_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/load_xtest.cpp
  LIBS xylview_windows_fixture xylview_logic xylview_windows xylview_logic xylu_fixture
       probepoint_ctl
  NO_DEPTH8 SANITIZER_CLEAN)

# A trace file changed by another program while the viewer shows it.
xyl_add_xtest(xylview_change_xtest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/change_xtest.cpp ${CMAKE_CURRENT_LIST_DIR}/select_xfixture.cpp
  LIBS xylview_windows_fixture xylview_windows xylview_logic xylview_windows xylu_fixture probepoint_ctl
  NO_DEPTH8 SANITIZER_CLEAN)
