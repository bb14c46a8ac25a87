# Tests of vardorun: the control message on files and FIFOs (in process),
# the launcher as a process with both stop methods, and the target program
# they start.
add_executable(vardo_target ${CMAKE_CURRENT_LIST_DIR}/target.cpp)

# The /proc method built for tests: its two paths may come from the
# environment (VARDORUN_TEST_PROC_SELF, VARDORUN_TEST_PROC_CTL).
add_executable(vardorun_procctl ${CMAKE_CURRENT_SOURCE_DIR}/vardorun.cpp)
target_link_libraries(vardorun_procctl PRIVATE vardorun_core)
target_compile_definitions(vardorun_procctl PRIVATE VARDO_STOP_PROC VARDO_TEST_PROC_PATHS)

xyl_add_gtest(vardo_ctlfile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ctlfile_test.cpp
  LIBS vardorun_core)
target_include_directories(vardo_ctlfile_test PRIVATE ${PROJECT_SOURCE_DIR}/cmd/xylmerge/tests)

xyl_add_gtest(vardo_vardorun_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vardorun_test.cpp)
target_include_directories(vardo_vardorun_test PRIVATE ${PROJECT_SOURCE_DIR}/cmd/xylmerge/tests)
target_compile_definitions(vardo_vardorun_test PRIVATE
  VARDORUN_PATH="$<TARGET_FILE:vardorun>"
  VARDORUN_PROCCTL_PATH="$<TARGET_FILE:vardorun_procctl>"
  VARDO_TARGET_PATH="$<TARGET_FILE:vardo_target>"
  VARDO_STOP_METHOD_NAME="${VARDO_STOP_METHOD}")
add_dependencies(vardo_vardorun_test vardorun vardorun_procctl vardo_target)
