# The names of the build's parameterised tests print the same in every
# build (ctest -R and comparing runs rely on them).
add_test(NAME test_names_are_stable
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/test_names.py ${PROJECT_BINARY_DIR})
set_tests_properties(test_names_are_stable PROPERTIES LABELS unit)
