# X tests of the viewer's windows: trees against hand-written goldens,
# records, resources, geometry, keys and clicks, screenshots; and the
# callback stubs against a recording fake of the viewer logic.
set(XYLVIEW_TESTS ${CMAKE_CURRENT_LIST_DIR})
add_library(xylview_windows_fixture STATIC ${XYLVIEW_TESTS}/windows_fixture.cpp)
target_link_libraries(xylview_windows_fixture PUBLIC xylview_windows xyl_xtest)
target_include_directories(xylview_windows_fixture PUBLIC ${XYLVIEW_TESTS})

add_executable(xylview_dump_trees ${XYLVIEW_TESTS}/dump_trees.cpp)
target_link_libraries(xylview_dump_trees PRIVATE xylview_windows_fixture xylview_windows xylview_logic)

xyl_add_xtest(xylview_windows_test
  SOURCES ${XYLVIEW_TESTS}/windows_test.cpp
  LIBS xylview_windows_fixture xylview_windows xylview_logic)
target_compile_definitions(xylview_windows_test PRIVATE XYLVIEW_DUMP_TREES="$<TARGET_FILE:xylview_dump_trees>")
add_dependencies(xylview_windows_test xylview_dump_trees)

xyl_add_xtest(xylview_stubs_test
  SOURCES ${XYLVIEW_TESTS}/stubs_test.cpp ${XYLVIEW_TESTS}/logic_fake.cpp
  LIBS xylview_windows_fixture xylview_windows)
