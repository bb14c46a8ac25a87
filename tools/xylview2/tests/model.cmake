# Tests of the timeline model without a display: the viewport's arithmetic,
# the data-field union and the timeline data over merged traces.
xyl_add_gtest(xylview_axis_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/axis_test.cpp
  LIBS xylview_model)

xyl_add_gtest(xylview_probes_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes_test.cpp
  LIBS xylview_model xylu_fixture)

xyl_add_gtest(xylview_timeline_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/timeline_test.cpp
  LIBS xylview_model xylu_fixture)
