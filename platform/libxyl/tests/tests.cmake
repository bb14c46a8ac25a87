# Tests, fuzz target and seeder of the reader. Files come from the project's
# writer (xylwriter, defined later in cmd/xylmerge: linked by name) through
# sample_trace.
add_library(xyl_sample STATIC ${CMAKE_CURRENT_LIST_DIR}/sample_trace.cpp)
target_include_directories(xyl_sample PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(xyl_sample PUBLIC xylwriter xyl)

xyl_add_gtest(xyl_reader_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader_test.cpp
  LIBS xyl_sample)
xyl_add_gtest(xyl_damage_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/damage_test.cpp
  LIBS xyl_sample)
xyl_add_gtest(xyldump_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xyldump_test.cpp
  LIBS xyl_sample)
add_dependencies(xyldump_test xyldump)
target_compile_definitions(xyldump_test PRIVATE XYLDUMP_PATH="$<TARGET_FILE:xyldump>")

if(XYL_FUZZ)
  add_executable(seed_fuzz_reader ${CMAKE_CURRENT_LIST_DIR}/seed_fuzz_reader.cpp)
  target_link_libraries(seed_fuzz_reader PRIVATE xyl_sample)
endif()

# The fuzz target compiles the reader into itself, so that the reader's own
# code carries the coverage instrumentation and the sanitizers.
xyl_add_fuzzer(fuzz_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_reader.cpp ${PROJECT_SOURCE_DIR}/platform/libxyl/xyl.cpp)
if(TARGET fuzz_reader)
  target_include_directories(fuzz_reader PRIVATE ${PROJECT_SOURCE_DIR}/platform/libxyl)
endif()
