# bench_xylgen: events per second and MB/s of the trace generator, for one
# rank on one core and for a job written in parallel.
add_executable(bench_xylgen ${CMAKE_CURRENT_LIST_DIR}/bench_xylgen.cpp)
target_compile_definitions(bench_xylgen PRIVATE XYLGEN_BIN="$<TARGET_FILE:xylgen>")
set_target_properties(bench_xylgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
add_dependencies(bench_xylgen xylgen)
add_test(NAME bench_xylgen_small
  COMMAND bench_xylgen --events 40000 --ranks 2 --serial-events 20000)
set_tests_properties(bench_xylgen_small PROPERTIES LABELS bench)
