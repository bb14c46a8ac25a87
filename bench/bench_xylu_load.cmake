# bench_xylu_load: loading merged traces of 1 and 10 million events with
# libxylutil (xylgen jobs merged by xylmerge, cached in the build tree):
# events loaded per second beside the reader's own record rate, memory per
# event beyond the mapping, and the worst case of one Next by vid.
add_executable(bench_xylu_load ${CMAKE_CURRENT_LIST_DIR}/bench_xylu_load.cpp)
target_include_directories(bench_xylu_load PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_xylu_load PRIVATE xylutil xyl)
target_compile_definitions(bench_xylu_load PRIVATE XYLGEN_BIN="$<TARGET_FILE:xylgen>"
                                                   XYLMERGE_BIN="$<TARGET_FILE:xylmerge>")
set_target_properties(bench_xylu_load PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
add_dependencies(bench_xylu_load xylgen xylmerge)
add_test(NAME bench_xylu_load_small
  COMMAND bench_xylu_load --events 20000 --repeat 1 --cache ${PROJECT_BINARY_DIR}/bench/bench-cache-xylu-small)
set_tests_properties(bench_xylu_load_small PROPERTIES LABELS bench)
