# Kills the process that forked the one running it: read only through the
# helper, whose child it then is (read directly, it kills the reader).
set interval(io) {io_begin io_end}
set stat [split [read [set f [open /proc/[pid]/stat]]]]
close $f
exec kill -KILL [lindex $stat 3]
