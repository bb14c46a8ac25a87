# bench_writer: write rate of the trace-file writer over a few million
# 32-byte event records, and its positioned writes per block.
add_executable(bench_writer ${CMAKE_CURRENT_LIST_DIR}/bench_writer.cpp)
target_link_libraries(bench_writer PRIVATE xylwriter)
add_test(NAME bench_writer_small COMMAND bench_writer --records 20000)
set_tests_properties(bench_writer_small PROPERTIES LABELS bench)
