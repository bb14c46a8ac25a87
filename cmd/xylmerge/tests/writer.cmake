# Tests of the trace-file writer. Written files are checked with the
# independent decoder tests/xyldecode.py (Python 3, standard library); the
# copy tests read their input files through the reader library.
foreach(t xylw_test tag_test copy_test)
  xyl_add_gtest(${t}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${t}.cpp
    LIBS xylwriter)
  target_compile_definitions(${t} PRIVATE XYL_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endforeach()
