# merge units and the xylmerge program
#
# xylmerge_core holds every merge unit; the unit main is compiled into it
# without its main() so that tests can call its functions. The program
# compiles main.cpp again with main() and links the library (the archive's
# copy of the unit is then never pulled in).
set(XYLMERGE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
add_library(xylmerge_core STATIC
  ${XYLMERGE_DIR}/main.cpp
  ${XYLMERGE_DIR}/table.cpp
  ${XYLMERGE_DIR}/scan.cpp
  ${XYLMERGE_DIR}/systable.cpp
  ${XYLMERGE_DIR}/map.cpp
  ${XYLMERGE_DIR}/ksyms.cpp
  ${XYLMERGE_DIR}/clock.cpp
  ${XYLMERGE_DIR}/print.cpp
  ${XYLMERGE_DIR}/outfile.cpp
  ${XYLMERGE_DIR}/files.cpp)
target_compile_definitions(xylmerge_core PRIVATE XYLMERGE_NO_MAIN)
xyl_lto_library(xylmerge_core)
# The cluster's remote copy and remote shell commands (rcp and rsh calling
# form); a site with other commands of that form sets these at configure time.
set(XYL_RCP "/usr/bin/rcp" CACHE STRING "Remote copy command used by xylmerge")
set(XYL_RSH "/usr/bin/rsh" CACHE STRING "Remote shell command used by xylmerge")
target_compile_definitions(xylmerge_core PRIVATE XYL_RCP="${XYL_RCP}" XYL_RSH="${XYL_RSH}")
target_include_directories(xylmerge_core PUBLIC ${XYLMERGE_DIR} ${PROJECT_SOURCE_DIR}/platform/libxyl)
foreach(lib xylwriter xyl)
  if(TARGET ${lib})
    target_link_libraries(xylmerge_core PUBLIC ${lib})
  endif()
endforeach()

add_executable(xylmerge ${XYLMERGE_DIR}/main.cpp)
target_link_libraries(xylmerge PRIVATE xylmerge_core)
xyl_lto_program(xylmerge)
# The message catalogue (domain SYS_TEST) is looked for here unless the
# environment names another folder in XYLMERGE_LOCALEDIR.
target_compile_definitions(xylmerge PRIVATE XYLMERGE_LOCALEDIR="${CMAKE_INSTALL_PREFIX}/share/locale")
install(TARGETS xylmerge RUNTIME DESTINATION bin)

