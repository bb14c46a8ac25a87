# Probe-point tests: sites in a plain C unit fired with and without the
# controller, and a shared object with a probe point whose exports are
# checked.
add_library(pp_shared MODULE ${CMAKE_CURRENT_LIST_DIR}/pp_shared.c)
target_link_libraries(pp_shared PRIVATE probepoint)

xyl_add_gtest(probepoint_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/probepoint_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pp_sites.c
  LIBS probepoint_ctl ${CMAKE_DL_LIBS})
target_compile_definitions(probepoint_test PRIVATE PP_SHARED_PATH="$<TARGET_FILE:pp_shared>")
add_dependencies(probepoint_test pp_shared)
