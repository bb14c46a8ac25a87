# Ends the process that runs it by a signal.
set interval(io) {io_begin io_end}
exec kill -SEGV [pid]
