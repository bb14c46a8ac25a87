# bench_table: the table widget under its own Xvfb (the program starts
# itself through scripts/xvfb-test): a table of 100 000 rows and 12 columns
# filled with XrtTblAddRows and, apart, cell by cell through context and
# value settings as the viewer fills its tables; page scrolls by XTest
# clicks in the scroll bar's trough at 1 000 and at 100 000 rows; and a
# bare two-argument XtSetValues on a trivial manager subclass to compare
# the cell settings with. Best of 3 for each figure.
add_executable(bench_table ${CMAKE_CURRENT_LIST_DIR}/bench_table.cpp)
target_link_libraries(bench_table PRIVATE xrtkit xyl_xtest)
target_compile_definitions(bench_table PRIVATE XYL_XVFB_TEST="${PROJECT_SOURCE_DIR}/scripts/xvfb-test")
set_target_properties(bench_table PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
add_test(NAME bench_table_small COMMAND bench_table --rows 3000 --pages 10)
set_tests_properties(bench_table_small PROPERTIES LABELS bench RUN_SERIAL TRUE)
