// aspec.cpp: the list of interval definitions.
#include "aspec.h"

void aspec_add_blank_activity() {}
