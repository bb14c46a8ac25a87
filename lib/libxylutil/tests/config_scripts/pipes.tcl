# Sourced by the scripts that write into the reply pipe of the process that
# runs them: to_pipes writes bytes to every pipe the process holds beside
# its standard channels, reply_header gives the header of a reply (its kind
# and the length of what follows, as the reader's process writes them).
proc to_pipes {bytes} {
    foreach fd [glob -nocomplain -tails -directory /proc/self/fd *] {
        if {$fd < 3} continue
        if {[catch {file readlink /proc/self/fd/$fd} target] || ![string match pipe:* $target]} {
            continue
        }
        if {[catch {open /proc/self/fd/$fd WRONLY} f]} continue
        fconfigure $f -translation binary
        puts -nonewline $f $bytes
        close $f
    }
}

proc reply_header {kind length} {
    return [binary format a4nn XYLC [scan $kind %c] $length]
}
