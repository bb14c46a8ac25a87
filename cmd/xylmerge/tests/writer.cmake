# Tests of the trace-file writer. Written files are checked with the
# independent decoder tests/xyldecode.py (Python 3, standard library); the
# copy tests read their input files through the reader library.
foreach(t xylw_test tag_test copy_test)
  xyl_add_gtest(${t}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${t}.cpp
    LIBS xylwriter)
  target_compile_definitions(${t} PRIVATE XYL_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/platform/libxyl/tests)
endforeach()

# The copy functions read outside input through the reader: a fuzz target
# with the writer and the reader compiled into it (for their coverage), and
# its seeder.
xyl_add_fuzzer(fuzz_copy
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_copy.cpp
          ${PROJECT_SOURCE_DIR}/cmd/xylmerge/xylw.cpp
          ${PROJECT_SOURCE_DIR}/cmd/xylmerge/util.cpp
          ${PROJECT_SOURCE_DIR}/cmd/xylmerge/tag.cpp
          ${PROJECT_SOURCE_DIR}/platform/libxyl/xyl.cpp)
if(TARGET fuzz_copy)
  target_include_directories(fuzz_copy PRIVATE ${PROJECT_SOURCE_DIR}/cmd/xylmerge
                                               ${PROJECT_SOURCE_DIR}/platform/libxyl)
  target_compile_options(fuzz_copy PRIVATE -UNDEBUG)
endif()
if(XYL_FUZZ)
  add_executable(seed_fuzz_copy ${CMAKE_CURRENT_LIST_DIR}/seed_fuzz_copy.cpp)
  target_link_libraries(seed_fuzz_copy PRIVATE xylwriter)
endif()
