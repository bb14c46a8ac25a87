# Never ends, busy.
set interval(io) {io_begin io_end}
while 1 {}
