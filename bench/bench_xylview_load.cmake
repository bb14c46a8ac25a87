# bench_xylview_load: the viewer's load of merged traces of 1 and 10 million
# events on 64 ranks: the first draw from exec as another client sees it,
# the breakdown in process (library, the viewer's own steps, first render),
# redraws after a zoom, a scrollbar page and a band, and memory per event.
# Needs an X server (make bench runs it under scripts/xvfb-test), and runs
# outside ctest -j.
add_executable(bench_xylview_load ${CMAKE_CURRENT_LIST_DIR}/bench_xylview_load.cpp)
target_include_directories(bench_xylview_load PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_xylview_load PRIVATE xylview_windows_fixture xylview_logic xylview_windows
                                                 xylview_logic xyl_xtest)
target_compile_definitions(bench_xylview_load PRIVATE XYLGEN_BIN="$<TARGET_FILE:xylgen>"
  XYLMERGE_BIN="$<TARGET_FILE:xylmerge>" XYLVIEW_BIN="$<TARGET_FILE:xylview>"
  XYLVIEW_SNAP_BIN="$<TARGET_FILE:xylview_snap>")
set_target_properties(bench_xylview_load PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench
                                                    XYL_BENCH_NEEDS_X ON)
add_dependencies(bench_xylview_load xylgen xylmerge xylview xylview_snap)
add_test(NAME bench_xylview_load_small
  COMMAND ${XYL_XTEST_WRAPPER} $<TARGET_FILE:bench_xylview_load> --events 20000 --ranks 8
          --cache ${PROJECT_BINARY_DIR}/bench/bench-cache-xylview-small)
set_tests_properties(bench_xylview_load_small PROPERTIES LABELS bench)
