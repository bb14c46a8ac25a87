# The plot window's datasets, drawing and latency table: the histogram and
# the report text without a display; the rest through the real windows.
xyl_add_gtest(xylview_plot_model_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/plot_model_test.cpp
  LIBS xylview_windows xylview_logic xylview_windows)

xyl_add_xtest(xylview_plot_xtest NO_DEPTH8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/plot_xtest.cpp
  LIBS ${XYL_MOTIF_LIB} xylview_intervals_fixture)
add_dependencies(xylview_plot_xtest xylgen xylmerge)

xyl_add_gtest(xylview_dataset_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dataset_test.cpp
  LIBS xylview_windows xylview_logic xylview_windows xylu_fixture)
