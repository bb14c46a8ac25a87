# The trace-file writer: block layer (xylw), allocation wrappers (util),
# type tags, tag records and the copying of input types and values (tag).
add_library(xylwriter STATIC
  ${CMAKE_CURRENT_LIST_DIR}/xylw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tag.cpp)
target_include_directories(xylwriter PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The writer's contract checks are assertions that stay on in every build.
target_compile_options(xylwriter PRIVATE -UNDEBUG)
xyl_lto_library(xylwriter)
if(TARGET xyl)
  target_link_libraries(xylwriter PUBLIC xyl)
else()
  # The reader library is not defined yet: its header is enough to compile.
  target_include_directories(xylwriter PUBLIC ${PROJECT_SOURCE_DIR}/platform/libxyl)
endif()
