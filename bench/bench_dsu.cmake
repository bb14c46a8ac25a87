# bench_dsu: building an interval dataset of about a million intervals
# (func_start/func_end matched by callee, per thread) from a merged trace of
# ten million events, its bytes per activity, and its summaries by thread and
# by a field of 100 000 distinct values. The traces (a merged xylgen job and
# a file written with the trace-file writer) are cached in the build tree.
if(TARGET dsu AND TARGET xylu_fixture)
  add_executable(bench_dsu ${CMAKE_CURRENT_LIST_DIR}/bench_dsu.cpp)
  target_link_libraries(bench_dsu PRIVATE dsu xylutil xylu_fixture)
  target_compile_definitions(bench_dsu PRIVATE XYL_BUILD_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(bench_dsu PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  add_test(NAME bench_dsu_small
    COMMAND bench_dsu --events 20000 --cache ${PROJECT_BINARY_DIR}/bench/bench-cache-small)
  set_tests_properties(bench_dsu_small PROPERTIES LABELS bench)
endif()
