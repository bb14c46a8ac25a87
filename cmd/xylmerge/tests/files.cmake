# The files of a run as xylmerge meets them: the output (devices, FIFOs,
# folders, inputs, long names), the inputs (not regular, named twice, a
# clock file that is none), the signals that end a run, xylgen's default
# job and a missing remote copy command. xylmerge and xylgen run as
# processes; xylmerge_test takes the stand-in remote commands.
xyl_add_gtest(xylmerge_front_files_test
  SOURCES ${XYLMERGE_DIR}/tests/front_files_test.cpp)
target_compile_definitions(xylmerge_front_files_test PRIVATE
  XYLMERGE_BIN="$<TARGET_FILE:xylmerge>" XYLMERGE_TEST_BIN="$<TARGET_FILE:xylmerge_test>"
  XYLGEN_BIN="$<TARGET_FILE:xylgen>" XYL_RCP="${XYL_RCP}")
add_dependencies(xylmerge_front_files_test xylmerge xylmerge_test xylgen)
