# Function names for code addresses (libelf), configuration scripts and
# value-to-name tables (Tcl 8.6), the text dump; the value printers come
# from the merge command's shared unit (xylvalprint).
find_package(PkgConfig REQUIRED)
pkg_check_modules(XYLU_TCL REQUIRED IMPORTED_TARGET tcl8.6)
pkg_check_modules(XYLU_ELF REQUIRED IMPORTED_TARGET libelf)
foreach(unit xylu_elfsym xylu_config xylu_symtab xylu_dump)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${unit}.cpp)
    target_sources(xylutil PRIVATE ${CMAKE_CURRENT_LIST_DIR}/${unit}.cpp)
  endif()
endforeach()
target_link_libraries(xylutil PUBLIC PkgConfig::XYLU_TCL PkgConfig::XYLU_ELF xylvalprint)

include(${CMAKE_CURRENT_LIST_DIR}/tests/extra_tests.cmake)
