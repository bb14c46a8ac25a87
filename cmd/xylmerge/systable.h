// System call and error number names.
#ifndef XYLMERGE_SYSTABLE_H
#define XYLMERGE_SYSTABLE_H

const char *get_sysname(int n);  // "nosys" for an unnamed number
const char *get_errname(int n);  // "NONE" for an unnamed number

#endif
