# Tests of ZM_structdef: the block's cases with the exact allocations (the
# allocator wrapped at link time), the object's symbols, and a debugger-style
# read of the block out of a stopped plain C program.
find_library(VARDO_LIBELF elf REQUIRED)

add_library(vardo_elfsym STATIC ${CMAKE_CURRENT_LIST_DIR}/elfsym.cpp)
target_include_directories(vardo_elfsym PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vardo_elfsym PUBLIC ${VARDO_LIBELF})

# A plain C program, linked as PIE, that adds descriptions and stops itself.
add_executable(structdef_cprog ${CMAKE_CURRENT_LIST_DIR}/cprog.c $<TARGET_OBJECTS:ZM_structdef>)
target_include_directories(structdef_cprog PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(structdef_cprog PROPERTIES POSITION_INDEPENDENT_CODE ON LINKER_LANGUAGE C)
target_link_options(structdef_cprog PRIVATE -pie)

xyl_add_gtest(vardo_structdef_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/structdef_test.cpp $<TARGET_OBJECTS:ZM_structdef>
  LIBS vardo_elfsym)
target_include_directories(vardo_structdef_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_options(vardo_structdef_test PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=realloc -Wl,--wrap=calloc)

xyl_add_gtest(vardo_structdef_debugger_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/debugger_test.cpp
  LIBS vardo_elfsym)
target_include_directories(vardo_structdef_debugger_test PRIVATE ${PROJECT_SOURCE_DIR}/cmd/xylmerge/tests)
target_compile_definitions(vardo_structdef_debugger_test PRIVATE
  STRUCTDEF_CPROG="$<TARGET_FILE:structdef_cprog>"
  STRUCTDEF_OBJECT="${CMAKE_CURRENT_BINARY_DIR}/ZM_structdef.o"
  NM_PROGRAM="${CMAKE_NM}")
add_dependencies(vardo_structdef_debugger_test structdef_cprog ZM_structdef_o)
