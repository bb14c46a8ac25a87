# The selection, the event table, navigation and bookmarks: cell formatting
# and the set without a display; the rest on the real windows under Xvfb.
xyl_add_gtest(xylview_cellfmt_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cellfmt_test.cpp
  LIBS xylview_model)

xyl_add_gtest(xylview_navigate_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigate_test.cpp
  LIBS xylview_windows xylview_logic xylview_windows xylu_fixture probepoint_ctl)

xyl_add_xtest(xylview_select_xtest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/select_xtest.cpp ${CMAKE_CURRENT_LIST_DIR}/select_xfixture.cpp
  LIBS xylview_windows_fixture xylview_windows xylview_logic xylview_windows xylu_fixture probepoint_ctl
  NO_DEPTH8 SANITIZER_CLEAN)
