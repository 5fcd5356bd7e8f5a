#!/bin/sh
# Links the release server: with link-time optimisation, the whole program optimised at once,
# which takes minutes, when there is no server yet (a first build: what an operator or a service
# first runs) or when KELTO_LTO=1 asks; otherwise (a rebuild after a change) the same objects,
# which carry their plain code too, are linked without it, in seconds. A note beside the server
# tells scripts/build.sh that it was linked the quick way.
# Usage: kelto_server_link.sh <quick linker option, or -> <link command...>
quick_linker="$1"
shift
output=""
previous=""
for arg; do
    [ "$previous" = -o ] && output="$arg"
    previous="$arg"
done
note="$output.quick-link"
if [ ! -e "$output" ] || [ "${KELTO_LTO:-}" = 1 ]; then
    echo "Linking the server with link-time optimisation: the whole program is optimised at once, which takes" \
        "a few minutes and prints nothing until it ends (a rebuild after a change links in seconds without it)."
    rm -f "$note"
    exec "$@"
fi
echo "Linking the rebuilt server without link-time optimisation, in seconds (KELTO_LTO=1 scripts/build.sh" \
    "release links it optimised, in minutes)."
for arg; do
    shift
    case "$arg" in
        -flto | -flto=*) ;;
        *) set -- "$@" "$arg" ;;
    esac
done
[ "$quick_linker" = - ] || set -- "$@" "$quick_linker"
"$@" -fno-lto && : > "$note"
