# bench_plot: the plot window on the dataset benchmark's writer-made trace
# (about a million func_start/func_end intervals matched by callee per
# thread, a caller field of 100 000 values; written by bench_dsu into the
# cache): building a dataset and drawing its scatter plot, the histogram,
# and the latency table by the caller field and by thread, each to idle
# plus XSync, best of 3. Needs an X server (make bench runs it under
# scripts/xvfb-test), and runs outside ctest -j.
add_executable(bench_plot ${CMAKE_CURRENT_LIST_DIR}/bench_plot.cpp
  ${PROJECT_SOURCE_DIR}/tools/xylview2/tests/select_xfixture.cpp)
target_include_directories(bench_plot PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tools/xylview2/tests)
target_link_libraries(bench_plot PRIVATE xylview_windows_fixture xylview_windows xylview_logic xylview_windows
                                         xyl_xtest)
target_compile_definitions(bench_plot PRIVATE BENCH_DSU_BIN="$<TARGET_FILE:bench_dsu>")
set_target_properties(bench_plot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench
                                            XYL_BENCH_NEEDS_X ON)
add_dependencies(bench_plot bench_dsu)
add_test(NAME bench_plot_small
  COMMAND ${XYL_XTEST_WRAPPER} $<TARGET_FILE:bench_plot> --events 20000
          --cache ${PROJECT_BINARY_DIR}/bench/bench-cache-plot-small)
set_tests_properties(bench_plot_small PROPERTIES LABELS bench)
