# Tests of libxylutil and the fixture library that makes their trace files.
#   xylu_fixture   merged xylgen jobs and hand-made merged files (a library
#                  that the libraries above this one link for their tests)
#   xylu_*_test    the test programs, one per concern
set(XYLU_TESTS ${CMAKE_CURRENT_LIST_DIR})

add_library(xylu_fixture STATIC ${XYLU_TESTS}/fixture.cpp)
target_include_directories(xylu_fixture PUBLIC ${XYLU_TESTS}
                                               ${PROJECT_SOURCE_DIR}/cmd/xylmerge/tests)
target_link_libraries(xylu_fixture PUBLIC xylwriter xyl)
# The fixture runs the programs it needs from the build tree.
add_dependencies(xylu_fixture xylgen xylmerge)

foreach(t load query pairs nav itab)
  if(EXISTS ${XYLU_TESTS}/${t}_test.cpp)
    xyl_add_gtest(xylu_${t}_test
      SOURCES ${XYLU_TESTS}/${t}_test.cpp
      LIBS xylutil xylu_fixture)
  endif()
endforeach()

# The public headers as plain C.
add_library(xylu_c_header_check OBJECT ${XYLU_TESTS}/c_header_check.c)
target_link_libraries(xylu_c_header_check PRIVATE xylutil)

# Damaged merged files through the reader and the loader, and its seeder
# (hand-made traces).
xyl_add_fuzzer(fuzz_xylu_load
  SOURCES ${XYLU_TESTS}/fuzz_load.cpp
  LIBS xylutil)
if(XYL_FUZZ)
  add_executable(seed_fuzz_xylu_load ${XYLU_TESTS}/seed_fuzz_load.cpp)
  target_link_libraries(seed_fuzz_xylu_load PRIVATE xylu_fixture)
endif()
