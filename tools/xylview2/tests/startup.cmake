# Start-up of the viewer: the program run as a process on the test's X
# server (command lines, the first windows), and in process (the set-up
# after realizing and the first load's work procedure).
add_library(xylview_viewer_process STATIC ${CMAKE_CURRENT_LIST_DIR}/viewer_process.cpp)
target_include_directories(xylview_viewer_process PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(xylview_viewer_process PUBLIC X11::X11)

xyl_add_xtest(xylview_startup_test NO_DEPTH8 SANITIZER_CLEAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
  LIBS xylview_viewer_process)
target_compile_definitions(xylview_startup_test PRIVATE XYLVIEW_PROGRAM="$<TARGET_FILE:xylview>")
add_dependencies(xylview_startup_test xylview)

xyl_add_xtest(xylview_init_test NO_DEPTH8 SANITIZER_CLEAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/init_test.cpp
  LIBS xylview_windows_fixture xylview_logic xylview_windows xylview_logic probepoint_ctl)
