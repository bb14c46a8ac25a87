# Sends the first 10 bytes of a reply of 100, then the process is killed.
# The kill goes through a command of its own, which a busy machine may fail
# to start for a moment: it is tried again, and a kill that never works
# says why on standard error.
source [file join [file dirname [info script]] pipes.tcl]
set interval(io) {io_begin io_end}
to_pipes "[reply_header D 100][string repeat x 10]"
for {set i 0} {$i < 50} {incr i} {
    if {[catch {exec kill -KILL [pid]} why]} {
        set failed $why
        after 20
    }
}
puts stderr "kill -KILL [pid] failed: $failed"
