# Loading per-process trace files and post-processing, over jobs generated
# by xylgen (found through XYL_BINARY_DIR at run time).
xyl_add_gtest(xylmerge_load_test
  SOURCES ${XYLMERGE_DIR}/tests/load_test.cpp
  LIBS xylmerge_core)
target_include_directories(xylmerge_load_test PRIVATE ${XYLMERGE_DIR}/tests)
target_compile_definitions(xylmerge_load_test PRIVATE
  PYTHON3_BIN="${Python3_EXECUTABLE}" XYLMERGE_BIN="$<TARGET_FILE:xylmerge>")

# xylgen's directory comes later in the build: the dependency is added once
# every directory is known.
function(xyl_load_test_deps)
  if(TARGET xylgen)
    add_dependencies(xylmerge_load_test xylgen)
  endif()
  add_dependencies(xylmerge_load_test xylmerge)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL xyl_load_test_deps)
