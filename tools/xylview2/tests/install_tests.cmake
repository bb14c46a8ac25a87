# The installation (DESTDIR into a private folder) and the installed
# viewer under Xvfb. The test installs what the build holds, so it depends
# on every installed target.
xyl_add_xtest(xylview_install_xtest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_xtest.cpp
  LIBS xylu_fixture
  NO_DEPTH8)
target_compile_definitions(xylview_install_xtest PRIVATE
  XYL_CMAKE_COMMAND="${CMAKE_COMMAND}"
  XYL_BUILD_DIR="${PROJECT_BINARY_DIR}"
  XYL_INSTALL_PREFIX="${CMAKE_INSTALL_PREFIX}")
function(xylview_install_test_deps)
  foreach(t xylview xylmerge vardorun vardolsf_rte vardokjm ZM_structdef_o xylview_yvconfig)
    if(TARGET ${t})
      add_dependencies(xylview_install_xtest ${t})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL xylview_install_test_deps)
