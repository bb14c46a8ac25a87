# X tests of the X helpers (status popup, labels, titles, cursors).
find_library(XYL_XFIXES_LIB Xfixes REQUIRED)
xyl_add_xtest(xylview_xhelpers_test SANITIZER_CLEAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xhelpers_test.cpp
  LIBS xylview_windows_fixture xylview_logic xylview_windows xylview_logic probepoint_ctl ${XYL_XFIXES_LIB})
