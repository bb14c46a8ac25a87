# The merged file, the text dump and the value printers.
#   output_merge_test  xylmerge as a process on xylgen jobs, checked through
#                      the independent decoder (output_check.py) and the reader
#   output_write_test  the writing side and the dump in one process, over
#                      merge tables loaded from xylgen files and then adjusted
xyl_add_gtest(xylmerge_output_merge_test
  SOURCES ${XYLMERGE_DIR}/tests/output_merge_test.cpp
  LIBS xyl)
target_include_directories(xylmerge_output_merge_test PRIVATE ${XYLMERGE_DIR}/tests)
add_dependencies(xylmerge_output_merge_test xylmerge xylgen xylmerge_test)

xyl_add_gtest(xylmerge_output_write_test
  SOURCES ${XYLMERGE_DIR}/tests/output_write_test.cpp
  LIBS xylmerge_core)
target_include_directories(xylmerge_output_write_test PRIVATE ${XYLMERGE_DIR}/tests
                                                               ${PROJECT_SOURCE_DIR}/platform/libxyl/tests)
add_dependencies(xylmerge_output_write_test xylgen)
