# Never ends, idle.
set interval(io) {io_begin io_end}
vwait forever
