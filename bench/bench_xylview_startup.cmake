# bench_xylview_startup: time from starting xylview (no trace) to the map of
# its timeline window and of the open-file dialog, as another X client sees
# them, beside a minimal Motif program (one form in a shell); in an empty
# folder and in one of 5 000 files. Needs an X server (make bench runs it
# under scripts/xvfb-test), and runs outside ctest -j. The minimal program is
# its helper, started by it only.
add_executable(motif_minimal ${CMAKE_CURRENT_LIST_DIR}/motif_minimal.cpp)
target_link_libraries(motif_minimal PRIVATE xrtkit)
set_target_properties(motif_minimal PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)

add_executable(bench_xylview_startup ${CMAKE_CURRENT_LIST_DIR}/bench_xylview_startup.cpp)
target_link_libraries(bench_xylview_startup PRIVATE xylview_viewer_process)
target_compile_definitions(bench_xylview_startup PRIVATE
  XYLVIEW_BIN="$<TARGET_FILE:xylview>" MOTIF_MINIMAL_BIN="$<TARGET_FILE:motif_minimal>")
set_target_properties(bench_xylview_startup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench
                                                   XYL_BENCH_NEEDS_X ON)
add_dependencies(bench_xylview_startup xylview motif_minimal)
add_test(NAME bench_xylview_startup_small
  COMMAND ${XYL_XTEST_WRAPPER} $<TARGET_FILE:bench_xylview_startup> --runs 2 --files 200)
set_tests_properties(bench_xylview_startup_small PROPERTIES LABELS bench)
