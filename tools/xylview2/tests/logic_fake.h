// logic_fake.h: a recording fake of the viewer-logic entry points that the
// callback stubs call. Each call appends one line ("name(args)") to the
// record.
#ifndef XYLVIEW_LOGIC_FAKE_H
#define XYLVIEW_LOGIC_FAKE_H

#include <string>
#include <vector>

std::vector<std::string> &fake_calls();

#endif
