# libdsu tests: the growable table and the allocation failures alone; the
# datasets, pairing, summaries and probe points over merged traces made by
# the trace-access library's fixture builder.
xyl_add_gtest(dsu_dtable_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dtable_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/dtable.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsu_util.cpp)
target_include_directories(dsu_dtable_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

if(TARGET xylu_fixture)
  foreach(t build sum probe job)
    xyl_add_gtest(dsu_${t}_test
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/dsu_${t}_test.cpp
      LIBS dsu xylutil xylu_fixture probepoint_ctl)
  endforeach()
endif()
