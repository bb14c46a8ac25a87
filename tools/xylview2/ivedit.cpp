// ivedit.cpp: the interval editor and its Edit Name and List Chooser dialogs.
#include "ivedit.h"

void ivedit_show() {}
void ivedit_change_name() {}
void ivedit_select_probe1() {}
void ivedit_select_probe2() {}
void ivedit_select_match1() {}
void ivedit_select_match2() {}
void ivedit_change_cancel() {}
void ivedit_change_done() {}
void ivedit_done() {}
void ivedit_apply() {}
void ivedit_reset() {}
void ivedit_cancel() {}
void ivedit_select_done() {}
void ivedit_select_apply() {}
void ivedit_select_cancel() {}
void ivedit_change_thread_match() {}
