# Tests of the path utilities: expansion, canonicalisation, base names and
# white space in process; the run directory as a process started with a
# chosen name, folder and PATH.
add_executable(xylview_rundir_probe ${CMAKE_CURRENT_LIST_DIR}/rundir_probe.cpp)
target_link_libraries(xylview_rundir_probe PRIVATE xylview_core)

xyl_add_gtest(xylview_path_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_test.cpp
  LIBS xylview_core)
target_include_directories(xylview_path_test PRIVATE ${PROJECT_SOURCE_DIR}/cmd/xylmerge/tests)

xyl_add_gtest(xylview_rundir_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rundir_test.cpp
  LIBS xylview_core)
target_include_directories(xylview_rundir_test PRIVATE ${PROJECT_SOURCE_DIR}/cmd/xylmerge/tests)
target_compile_definitions(xylview_rundir_test PRIVATE
  RUNDIR_PROBE="$<TARGET_FILE:xylview_rundir_probe>")
add_dependencies(xylview_rundir_test xylview_rundir_probe)
