# Remote copy, removal and the process pool, run against the stand-in
# remote commands of platform/remote (simulated hosts are folders).
#
# xylmerge_test is xylmerge built with the stand-ins as its remote copy and
# remote shell commands; the installed xylmerge keeps XYL_RCP and XYL_RSH.
# Like xylmerge it compiles its own copies of units over xylmerge_core, so
# the archive's copies of main and scan are never pulled in.
set(XYL_REMOTE_STAND_INS
  XYL_RCP="$<TARGET_FILE:xyl_rcp>"
  XYL_RSH="$<TARGET_FILE:xyl_rsh>")

add_executable(xylmerge_test ${XYLMERGE_DIR}/main.cpp ${XYLMERGE_DIR}/scan.cpp)
target_compile_definitions(xylmerge_test PRIVATE ${XYL_REMOTE_STAND_INS})
target_link_libraries(xylmerge_test PRIVATE xylmerge_core)
add_dependencies(xylmerge_test xyl_rcp xyl_rsh)

xyl_add_gtest(xylmerge_remote_test
  SOURCES ${XYLMERGE_DIR}/tests/remote_test.cpp ${XYLMERGE_DIR}/scan.cpp
  LIBS xylmerge_core xyl_remote_testkit)
target_compile_definitions(xylmerge_remote_test PRIVATE ${XYL_REMOTE_STAND_INS})
add_dependencies(xylmerge_remote_test xyl_rcp xyl_rsh)

xyl_add_gtest(xylmerge_remote_run_test
  SOURCES ${XYLMERGE_DIR}/tests/remote_run_test.cpp
  LIBS xyl_remote_testkit)
add_dependencies(xylmerge_remote_run_test xyl_rcp xyl_rsh xylmerge_test)
