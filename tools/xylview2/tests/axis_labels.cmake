# X tests of the axis numbers of the timeline and the plot on merged xylgen
# jobs; they read the graph's layout through the kit's internal header.
xyl_add_xtest(xylview_axis_labels_xtest NO_DEPTH8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/axis_labels_xtest.cpp
  LIBS ${XYL_MOTIF_LIB} xylview_intervals_fixture)
target_include_directories(xylview_axis_labels_xtest PRIVATE ${PROJECT_SOURCE_DIR}/platform/xrtkit/src)
add_dependencies(xylview_axis_labels_xtest xylgen xylmerge)
