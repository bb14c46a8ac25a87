# Tests of the widget kit: the sample window and the resources under X, the
# model parts without X, and the X test helpers themselves (clean under the
# sanitizers, so the sanitizer run has a Motif program too).
set(XRTKIT_TESTS ${CMAKE_CURRENT_LIST_DIR})
xyl_add_xtest(xrtkit_window_test SOURCES ${XRTKIT_TESTS}/sample_window_test.cpp LIBS xrtkit)
xyl_add_xtest(xrtkit_resources_test SOURCES ${XRTKIT_TESTS}/resources_test.cpp LIBS xrtkit NO_DEPTH8)
xyl_add_gtest(xrtkit_model_test SOURCES ${XRTKIT_TESTS}/model_test.cpp LIBS xrtkit)
target_include_directories(xrtkit_model_test PRIVATE ${XRTKIT_TESTS}/../src)
xyl_add_xtest(xtest_harness_test SOURCES ${XRTKIT_TESTS}/harness_test.cpp SANITIZER_CLEAN)
