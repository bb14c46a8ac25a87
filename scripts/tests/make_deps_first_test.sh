#!/bin/sh
# The Makefile installs what is missing before anything is configured or
# built, under any -j: in a copy of the Makefile's folder, scripts/install-deps
# is a stand-in that takes a while and then leaves a mark, and a stand-in
# cmake first on PATH fails when it runs before the mark is there. Each
# entry point runs with make -j16 in a copy of its own.
#
#   make_deps_first_test.sh SOURCE
set -eu
src=$1
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT

# Writes an executable stand-in script: stand_in PATH BODY.
stand_in() {
    printf '#!/bin/sh\n%s\n' "$2" > "$1"
    chmod +x "$1"
}

failed=0
for goal in all test bench demo test-asan fuzz; do
    dir=$top/$goal
    mkdir -p "$dir/scripts" "$dir/bin"
    cp "$src/Makefile" "$dir/"
    stand_in "$dir/scripts/install-deps" 'sleep 1; touch deps-installed'
    for s in run-tests run-bench demo run-fuzzers; do
        stand_in "$dir/scripts/$s" "[ -f deps-installed ] || { echo \"$s before install-deps\" >&2; exit 1; }"
    done
    # Configuring leaves a cache; building needs it.
    stand_in "$dir/bin/cmake" '
[ -f deps-installed ] || { echo "cmake ran before install-deps: $*" >&2; exit 1; }
case $1 in
    -S) mkdir -p "$4" && touch "$4/CMakeCache.txt" ;;
    --build) [ -f "$2/CMakeCache.txt" ] || { echo "cmake --build before configure" >&2; exit 1; } ;;
esac'
    if ! (cd "$dir" && PATH="$dir/bin:$PATH" make -j16 "$goal") > "$dir/log" 2>&1; then
        echo "make -j16 $goal failed:"
        cat "$dir/log"
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo ok
exit "$failed"
