/* Descriptions of a program's data structures for the debugger: each call
 * adds one entry to the structure description block that the debugger reads
 * out of the program's memory. */
#ifndef VARDO_RTL_ZM_STRUCTDEF_H
#define VARDO_RTL_ZM_STRUCTDEF_H

#ifdef __cplusplus
extern "C" {
#endif

/* Describes an array: its name and a value (kept as its low 16 bits). */
void vardo_add_array(const char *name, int value);

/* Describes a union: its name and a text. */
void vardo_add_union(const char *name, const char *text);

#ifdef __cplusplus
}
#endif

#endif
