// xtable.cpp: the latency table of the plot window (its printing is in
// print.cpp).
#include "xtable.h"
