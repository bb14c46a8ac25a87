# bench_select: making an event current on the real timeline window, in
# process, over a merged trace of 10 million events (xylgen job merged by
# xylmerge, cached in the build tree): an event inside the view (its table
# row and the markers), one outside the view at three zooms (the scrolling
# and the timeline's redraw), and the worst Next of each navigation method.
# Needs an X server (make bench runs it under scripts/xvfb-test), and runs
# outside ctest -j.
add_executable(bench_select ${CMAKE_CURRENT_LIST_DIR}/bench_select.cpp
  ${PROJECT_SOURCE_DIR}/tools/xylview2/tests/select_xfixture.cpp)
target_include_directories(bench_select PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tools/xylview2/tests)
target_link_libraries(bench_select PRIVATE xylview_windows_fixture xylview_windows xylview_logic xylview_windows
                                           xyl_xtest)
target_compile_definitions(bench_select PRIVATE XYLGEN_BIN="$<TARGET_FILE:xylgen>"
                                                XYLMERGE_BIN="$<TARGET_FILE:xylmerge>")
set_target_properties(bench_select PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench
                                              XYL_BENCH_NEEDS_X ON)
add_dependencies(bench_select xylgen xylmerge)
add_test(NAME bench_select_small
  COMMAND ${XYL_XTEST_WRAPPER} $<TARGET_FILE:bench_select> --events 20000
          --cache ${PROJECT_BINARY_DIR}/bench/bench-cache-select-small)
set_tests_properties(bench_select_small PROPERTIES LABELS bench)
