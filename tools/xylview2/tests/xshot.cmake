# The outside clients' window finding and reading, on windows that vanish.
xyl_add_xtest(xylview_xshot_test NO_DEPTH8 SANITIZER_CLEAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xshot_test.cpp
  LIBS xylview_xshot)
