# bench_reader: record walk and named slot reads of the XYL reader over a
# writer-made file of ten million records (cached in the build tree).
add_executable(bench_reader ${CMAKE_CURRENT_LIST_DIR}/bench_reader.cpp)
target_link_libraries(bench_reader PRIVATE xyl_sample xyl)
add_test(NAME bench_reader_small
  COMMAND bench_reader --records 20000 --file ${CMAKE_BINARY_DIR}/bench/bench_reader_small.xyl)
set_tests_properties(bench_reader_small PROPERTIES LABELS bench)
