# libdsu tests: the growable table alone; the datasets, pairing, summaries
# and probe points over merged traces made by the trace-access library's
# fixture builder.
xyl_add_gtest(dsu_dtable_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dtable_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/dtable.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsu_util.cpp)
target_include_directories(dsu_dtable_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
