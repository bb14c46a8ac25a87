# Tests of the widget kit: the sample window and the resources under X, the
# model parts without X.
set(XRTKIT_TESTS ${CMAKE_CURRENT_LIST_DIR})
xyl_add_xtest(xrtkit_window_test SOURCES ${XRTKIT_TESTS}/sample_window_test.cpp LIBS xrtkit)
