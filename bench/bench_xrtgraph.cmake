# bench_xrtgraph: the graph widget's drawing cost on timeline-shaped data
# (100 sets, x ascending, y on integer rows) of 1 and 10 million points,
# under a virtual X server of its own: first draw, zoom out and in, Expose,
# marker move, pick and PostScript size. make bench runs it under
# scripts/xvfb-test (by hand: scripts/xvfb-test build/bench/bench_xrtgraph),
# not under ctest -j.
add_executable(bench_xrtgraph ${CMAKE_CURRENT_LIST_DIR}/bench_xrtgraph.cpp)
target_link_libraries(bench_xrtgraph PRIVATE xrtkit)
target_include_directories(bench_xrtgraph PRIVATE ${PROJECT_SOURCE_DIR}/platform/xrtkit/src)
set_target_properties(bench_xrtgraph PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench
                                                XYL_BENCH_NEEDS_X ON)
add_test(NAME bench_xrtgraph_small
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/xvfb-test $<TARGET_FILE:bench_xrtgraph> --points 200000 --no-worst)
set_tests_properties(bench_xrtgraph_small PROPERTIES LABELS bench RUN_SERIAL TRUE)
