# Tests of the graph widget: its model without X, and the widget under the
# X harness (rubber band, layers and renders, reductions, bars, resize,
# PostScript; clean under the sanitizers, so the sanitizer run has it too).
set(XRTKIT_GRAPH_TESTS ${CMAKE_CURRENT_LIST_DIR})
xyl_add_gtest(xrtkit_graph_model_test SOURCES ${XRTKIT_GRAPH_TESTS}/graph_model_test.cpp LIBS xrtkit)
target_include_directories(xrtkit_graph_model_test PRIVATE ${XRTKIT_GRAPH_TESTS}/../src)
xyl_add_xtest(xrtkit_graph_widget_test SOURCES ${XRTKIT_GRAPH_TESTS}/graph_widget_test.cpp LIBS xrtkit SANITIZER_CLEAN)
target_include_directories(xrtkit_graph_widget_test PRIVATE ${XRTKIT_GRAPH_TESTS}/../src)
