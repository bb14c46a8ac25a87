# bench_xylu_config: the cost of reading one configuration file (the sample
# job's examples/yvconfig/sample), with no trace loaded and beside loaded
# merged traces of 1 and 10 million events (xylgen jobs merged by xylmerge,
# cached in the build tree beside those of bench_xylu_load).
add_executable(bench_xylu_config ${CMAKE_CURRENT_LIST_DIR}/bench_xylu_config.cpp)
target_include_directories(bench_xylu_config PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_xylu_config PRIVATE xylutil)
target_compile_definitions(bench_xylu_config PRIVATE XYLGEN_BIN="$<TARGET_FILE:xylgen>"
  XYLMERGE_BIN="$<TARGET_FILE:xylmerge>"
  SAMPLE_CONFIG="${PROJECT_SOURCE_DIR}/examples/yvconfig/sample")
set_target_properties(bench_xylu_config PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
add_dependencies(bench_xylu_config xylgen xylmerge)
add_test(NAME bench_xylu_config_small
  COMMAND bench_xylu_config --events 20000 --reads 5 --cache ${PROJECT_BINARY_DIR}/bench/bench-cache-config-small)
set_tests_properties(bench_xylu_config_small PROPERTIES LABELS bench)
