// pending.cpp: the record of calls to operations not written yet.
#include "pending.h"

static std::vector<pending_call> s_calls;

void pending_record(const char *op, const void *arg) { s_calls.push_back({op, arg}); }
const std::vector<pending_call> &pending_calls() { return s_calls; }
void pending_clear() { s_calls.clear(); }
