#!/usr/bin/env bash
# Bans and unbans players of the server on this machine by the player ID its join lines print
# ("Player "root" joined the lobby (slot 0, player ID 00000eb7000021f5)."), in the ban list file the
# server reads: bans_<game port>.dat in "$XDG_DATA_HOME/TLMR dedicated server", else
# "~/.local/share/TLMR dedicated server", else (a user without a home) "build/userdata/TLMR dedicated server".
# Run it as the server's user, with the server's XDG_DATA_HOME.
#
# Usage: scripts/ban.sh [-port=<game port>] add <player ID> [name]
#        scripts/ban.sh [-port=<game port>] remove <player ID>
#        scripts/ban.sh [-port=<game port>] list
#   -port=<game port>  the server's UDP game port (default 3658, the port the server's hosting line names)
#
# The server reads the list when it starts hosting ("Dedicated.Host", so at every start of
# scripts/run-server.sh or the service): restart it for a change to hold. The file is version 1, a
# signed record count, then 136-byte records (player ID low word, high word, 64 UTF-16LE code
# units of name), little-endian; it is written to a temporary file beside it and renamed over it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
usage() {
    echo "usage: scripts/ban.sh [-port=<game port>] add <player ID> [name] | remove <player ID> | list" >&2
    echo "  <player ID>: the 16 hex digits of the server's join line (player ID 00000eb7000021f5)" >&2
    exit 2
}
port=3658
case "${1:-}" in
-port=*)
    port="${1#-port=}"
    shift
    [[ "$port" =~ ^[0-9]{1,5}$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] ||
        { echo "ban.sh: invalid port \"$port\" (a whole number from 1 to 65535)" >&2; exit 2; }
    ;;
esac
action="${1:-}"
case "$action" in
add) [ $# -ge 2 ] && [ $# -le 3 ] || usage ;;
remove) [ $# -eq 2 ] || usage ;;
list) [ $# -eq 1 ] || usage ;;
*) usage ;;
esac
if [ "$action" != list ] && ! [[ "$2" =~ ^[0-9a-fA-F]{1,16}$ ]]; then
    echo "ban.sh: invalid player ID \"$2\" (up to 16 hex digits, as the join line prints it)" >&2
    exit 2
fi

# The folder as the server finds it (an absolute XDG_DATA_HOME, else an existing home folder,
# else the server's working folder, build/).
if [[ "${XDG_DATA_HOME:-}" == /* ]]; then
    data="$XDG_DATA_HOME"
else
    home="${HOME:-}"
    [[ "$home" == /* ]] || home="$(getent passwd "$(id -u)" | cut -d: -f6)"
    if [[ "$home" == /* ]] && [ -d "$home" ]; then data="$home/.local/share"; else data="$root/build/userdata"; fi
fi
file="$data/TLMR dedicated server/bans_$port.dat"

exec python3 - "$file" "$@" << 'EOF'
import os, struct, sys

path, action = sys.argv[1], sys.argv[2]
RECORD, NAME_UNITS = 136, 64

def read():
    try:
        data = open(path, "rb").read()
    except FileNotFoundError:
        return []
    if len(data) < 8 or struct.unpack_from("<I", data)[0] != 1:
        sys.exit(f"ban.sh: {path} is not a ban list (version 1); not changed")
    count = struct.unpack_from("<i", data, 4)[0]
    if count < 0 or len(data) < 8 + count * RECORD:
        sys.exit(f"ban.sh: {path} is cut short ({count} records announced); not changed")
    bans = []
    for i in range(count):
        low, high = struct.unpack_from("<II", data, 8 + i * RECORD)
        name = data[16 + i * RECORD:8 + (i + 1) * RECORD].decode("utf-16-le", "replace").split("\0")[0]
        bans.append((low | high << 32, name))
    return bans

def write(bans):
    folder = os.path.dirname(path)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    data = struct.pack("<Ii", 1, len(bans))
    for player, name in bans:
        units = name.encode("utf-16-le")[:2 * (NAME_UNITS - 1)]
        data += struct.pack("<II", player & 0xFFFFFFFF, player >> 32) + units.ljust(2 * NAME_UNITS, b"\0")
    temporary = path + ".tmp"
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.rename(temporary, path)
    dirfd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    os.fsync(dirfd)
    os.close(dirfd)

bans = read()
if action == "list":
    print(f"{path}: {len(bans)} banned")
    for player, name in bans:
        print(f"{player:016x} {name}")
    sys.exit(0)
player = int(sys.argv[3], 16)
if action == "add":
    if any(p == player for p, _ in bans):
        print(f"{player:016x} is banned already ({path})")
        sys.exit(0)
    bans.append((player, sys.argv[4] if len(sys.argv) > 4 else ""))
    write(bans)
    print(f"Banned {player:016x} in {path}; it holds from the server's next hosting (restart the server).")
else:
    kept = [(p, n) for p, n in bans if p != player]
    if len(kept) == len(bans):
        sys.exit(f"ban.sh: {player:016x} is not banned in {path}")
    write(kept)
    print(f"Unbanned {player:016x} in {path}; it holds from the server's next hosting (restart the server).")
EOF
