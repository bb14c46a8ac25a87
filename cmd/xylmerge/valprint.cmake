# The printers of single values of an XYL record (valprint), shared by the
# merge command's dump and the trace-access library's dump.
add_library(xylvalprint STATIC ${CMAKE_CURRENT_LIST_DIR}/valprint.cpp)
target_include_directories(xylvalprint PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/platform/libxyl)
xyl_lto_library(xylvalprint)
if(TARGET xyl)
  target_link_libraries(xylvalprint PUBLIC xyl)
endif()
