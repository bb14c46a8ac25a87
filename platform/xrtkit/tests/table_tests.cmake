# Tests of the table, the combo box and the tab manager under X: cells,
# contexts, repainting, selection and scrolling of the table; choosing in
# the combo box's list; changing pages of the tab manager. Both programs run
# clean under the sanitizers, so the sanitizer run has them too. The table's
# model is tested without X.
xyl_add_xtest(xrtkit_table_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_test.cpp LIBS xrtkit SANITIZER_CLEAN)
xyl_add_xtest(xrtkit_gear_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/gear_test.cpp LIBS xrtkit SANITIZER_CLEAN)
xyl_add_gtest(xrtkit_table_model_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_model_test.cpp LIBS xrtkit)
target_include_directories(xrtkit_table_model_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
