# Tests of xylgen: its files through the independent decoder, the reader and
# xyldump, determinism, and the command line.
set(XYLGEN_TEST_LIBS)
set(XYLGEN_TEST_DEFS XYLGEN_BIN="$<TARGET_FILE:xylgen>")
if(TARGET xyl AND TARGET xyldump)
  list(APPEND XYLGEN_TEST_LIBS xyl)
  list(APPEND XYLGEN_TEST_DEFS XYLGEN_HAVE_READER XYLDUMP_BIN="$<TARGET_FILE:xyldump>")
endif()
xyl_add_gtest(xylgen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xylgen_test.cpp
  LIBS ${XYLGEN_TEST_LIBS}
  LABELS unit)
target_compile_definitions(xylgen_test PRIVATE ${XYLGEN_TEST_DEFS})
target_include_directories(xylgen_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/libxyl/tests)
add_dependencies(xylgen_test xylgen)
if(TARGET xyldump)
  add_dependencies(xylgen_test xyldump)
endif()
