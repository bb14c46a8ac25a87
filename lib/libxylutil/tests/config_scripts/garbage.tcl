# Writes bytes that are no reply before the reader's own reply.
source [file join [file dirname [info script]] pipes.tcl]
set interval(io) {io_begin io_end}
to_pipes "this is not a reply"
