# xylmerge over damaged input, and over valid inputs that are easy to take
# wrongly (types of one name in two files).
#   damage_test           small damaged per-rank files written with the
#                         writer (tests/damage_writer.h), merged as a process
#   damage_write_test     the writer and the dump over times 2^64 ns apart
#   damage_campaign_test  (label slow) a few hundred damaged variants of a
#                         small xylgen job: trace, list, clock and kernel
#                         symbol files, each merged under a time limit
xyl_add_gtest(xylmerge_damage_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/damage_test.cpp
  LIBS xylwriter)
add_dependencies(xylmerge_damage_test xylmerge)

xyl_add_gtest(xylmerge_damage_campaign_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/damage_campaign_test.cpp
  LIBS xyl
  LABELS slow)
target_include_directories(xylmerge_damage_campaign_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/libxyl/tests)
add_dependencies(xylmerge_damage_campaign_test xylmerge_test xylgen)

xyl_add_gtest(xylmerge_damage_write_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/damage_write_test.cpp
  LIBS xylmerge_core)
target_include_directories(xylmerge_damage_write_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/libxyl/tests)
add_dependencies(xylmerge_damage_write_test xylgen)
