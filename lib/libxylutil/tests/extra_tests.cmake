# Tests of the function names, configuration scripts, value-to-name tables,
# the dump and the library under damaged traces; the fuzz targets of the
# ELF and link-map reader and of the configuration reader.
set(XYLU_EXTRA_TESTS ${CMAKE_CURRENT_LIST_DIR})
set(XYLU_TEST_INCLUDES ${XYLU_EXTRA_TESTS} ${PROJECT_SOURCE_DIR}/cmd/xylmerge/tests)

xyl_add_gtest(xylu_elfsym_test SOURCES ${XYLU_EXTRA_TESTS}/elfsym_test.cpp LIBS xylutil)
target_include_directories(xylu_elfsym_test PRIVATE ${XYLU_TEST_INCLUDES})

# The test driver: a merged trace as the library loads it.
add_executable(xyludump ${XYLU_EXTRA_TESTS}/xyludump.cpp)
target_link_libraries(xyludump PRIVATE xylutil)

xyl_add_gtest(xylu_dump_test SOURCES ${XYLU_EXTRA_TESTS}/dump_test.cpp LIBS xylutil xylu_fixture)
target_include_directories(xylu_dump_test PRIVATE ${XYLU_TEST_INCLUDES})
add_dependencies(xylu_dump_test xyludump)

# Damaged merged traces through the loader, the queries and the dump
# (xyludump -q as a process per trace).
xyl_add_gtest(xylu_damage_campaign_test
  SOURCES ${XYLU_EXTRA_TESTS}/damage_campaign_test.cpp
  LIBS xylu_fixture
  LABELS slow)
target_include_directories(xylu_damage_campaign_test PRIVATE ${XYLU_TEST_INCLUDES}
                                                              ${PROJECT_SOURCE_DIR}/platform/libxyl/tests)
add_dependencies(xylu_damage_campaign_test xyludump)

xyl_add_gtest(xylu_config_test SOURCES ${XYLU_EXTRA_TESTS}/config_test.cpp LIBS xylutil xylu_fixture)
target_include_directories(xylu_config_test PRIVATE ${XYLU_TEST_INCLUDES})
target_compile_definitions(xylu_config_test PRIVATE
  XYLU_CONFIG_SCRIPTS="${XYLU_EXTRA_TESTS}/config_scripts")

xyl_add_fuzzer(fuzz_elfsym SOURCES ${XYLU_EXTRA_TESTS}/fuzz_elfsym.cpp LIBS xylutil)
xyl_add_fuzzer(fuzz_config SOURCES ${XYLU_EXTRA_TESTS}/fuzz_config.cpp LIBS xylutil)
if(XYL_FUZZ)
  add_executable(seed_fuzz_elfsym ${XYLU_EXTRA_TESTS}/seed_fuzz_elfsym.cpp)
  target_include_directories(seed_fuzz_elfsym PRIVATE ${XYLU_EXTRA_TESTS})
endif()
