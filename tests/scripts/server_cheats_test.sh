#!/bin/bash
# The operator's cheats on the default level as an operator hosts it ("Exec host.cfg": "Quarry",
# co-op), with two test clients whose players stand in the open at their start points and never
# shoot. Shown, from the console's answers and from what both clients receive:
# - before hosting "Cheat.Global.KillAll" is no console name;
# - in the match the eight "Cheat." variables exist and read false;
# - a configuration file's "Cheat.Player.ImmunityToDamage 1": the soldiers' hits reach the
#   players' actors (their damage messages come to both clients), and those actors' health stays
#   full in every record the clients receive, however long the soldiers fire;
# - "Cheat.AI.ImmunityToDamage 1" and "Cheat.Global.KillAll 1": the kill-all cheat reads false
#   again after a second of the server's play, and no soldier has lost health;
# - "Cheat.AI.ImmunityToDamage 0" and "Cheat.Global.KillAll 1": every soldier's records reach
#   health 0 at both clients, no record arriving after a soldier's first health-0 one shows it
#   alive, and the level's objective ends the match as completed (END_LEVEL completed, reason 0);
# - back in the lobby (the game's end runs the level reset) "Cheat.Player.Invisible" is no console
#   name again;
# - then the rotation's "TestLevel1" with two clients: with "Cheat.Player.ImmunityToDamage 1" a
#   hit of its rifle that client c claims on the blast crate, 1 m from the level's origin between
#   the two players' start positions, and a hit of 10 that c claims on its own actor
#   and one on the other player's: the hits reach both players' actors (their damage messages come
#   to both clients), and those actors stay at full health in every record the clients receive,
#   while the crate still takes its hit; with "Cheat.Player.InfiniteAmmo 1" the player whose
#   loadout holds two grenades gets three in the hand from three requests (the most the item
#   holds), none refused.
# The shared report check reads what the server wrote (tests/scripts/lib/server_reports.sh): all
# of it up to the second match, whatever the caller asks; the rest, with what "TestLevel1" reports
# on purpose, as the caller asks (on unless the caller says otherwise).
# Usage: server_cheats_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CHEATS_TEST_INNER:-}" ]; then
    SERVER_CHEATS_TEST_INNER=1 exec timeout 600 bash "$0" "$@"
fi
CALLER_REPORT_CHECK="${REPORT_CHECK:-on}"
export REPORT_CHECK=on

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server cheats test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_cheats_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CHEATS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"
printf '%s\n' "Cheat.Player.ImmunityToDamage 1" > "$WORK/cheats.cfg"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
CHEATS=(Cheat.Global.KillAll Cheat.Global.KillAllForever Cheat.Player.ImmunityToDamage Cheat.Player.InfiniteAmmo
    Cheat.Player.SilentFootsteps Cheat.Player.Invisible Cheat.Player.ShowCoordinates Cheat.AI.ImmunityToDamage)

# Whether a line of the console output answers <name> with "Invalid command or variable".
unknown_name() { # name
    plain < "$OUT" | grep -qaxF -- "Invalid command or variable '$1'."
}
# The records both clients received, read as the quarry fight test reads them; prints what fails.
check_records() { # phase
    python3 - "$WORK/a/out" "$WORK/b/out" "$1" << 'PYEOF'
import re, struct, sys
SOLDIERS = set(range(14000, 14008))
phase = sys.argv[3]
def lines(path):
    return [l.split() for l in open(path, errors="replace") if re.match(r"^\d+ ", l)]
def field(l, k): return l[l.index(k) + 1]
out = []
for name, path in zip("ab", sys.argv[1:3]):
    ls = lines(path)
    health = {}
    for l in ls:
        if len(l) < 14 or l[2] != "id" or field(l, "id") != "152" or field(l, "class") != "32769":
            continue
        data = bytes.fromhex(field(l, "data"))
        if len(data) < 164:
            continue
        health.setdefault(int(field(l, "from")), []).append(struct.unpack_from("<f", data, 32)[0])
    players = [g for g in health if g not in SOLDIERS]
    # The damage applied to an entity (0x8057 and its plain form 0x8056), sent from the victim.
    victims = {int(field(l, "from")) for l in ls
               if len(l) > 5 and l[1] == "received" and field(l, "id") in ("32855", "32854")}
    if len(players) != 2:
        out.append("%s: records of %d players' actors" % (name, len(players)))
    if not [g for g in players if g in victims]:
        out.append("%s: no soldier's hit reached a player's actor" % name)
    for g in players:
        if min(health[g]) < max(health[g]):
            out.append("%s: player's actor %d lost health (%.1f to %.1f) though immune" %
                       (name, g, max(health[g]), min(health[g])))
    soldiers = [g for g in health if g in SOLDIERS]
    if phase == "immune":
        hurt = [g for g in soldiers if min(health[g]) < max(health[g])]
        if hurt:
            out.append("%s: immune soldiers lost health: %s" % (name, sorted(hurt)))
    else:
        alive = sorted(g for g in SOLDIERS if g not in health or min(health[g]) != 0.0)
        if alive:
            out.append("%s: soldiers not dead in the records: %s" % (name, alive))
        # The dead stay dead: no record that arrives after a soldier's first health-0 one, made
        # before or after it, gives health above 0.
        for g in soldiers:
            hs = health[g]
            dead = [i for i, h in enumerate(hs) if h <= 0.0]
            risen = [h for h in hs[dead[0] + 1:] if h > 0.0] if dead else []
            if risen:
                out.append("%s: soldier %d dead, then %d records alive (health %s)" %
                           (name, g, len(risen), risen[:4]))
        ends = [bytes.fromhex(field(l, "data")) for l in ls
                if len(l) >= 14 and l[2] == "id" and field(l, "id") == "32774"]
        if not ends:
            out.append("%s: no END_LEVEL" % name)
        elif ends[0][0] != 1 or struct.unpack_from("<I", ends[0], 8)[0] != 0:
            out.append("%s: END_LEVEL completed %d reason %d, not the objective's" %
                       (name, ends[0][0], struct.unpack_from("<I", ends[0], 8)[0]))
print("; ".join(out))
PYEOF
}

start_server_on_pipe
type_lines_and_wait 30 "Cheat.Global.KillAll" || fail "the server did not answer before hosting"
unknown_name "Cheat.Global.KillAll" || fail "before hosting 'Cheat.Global.KillAll' was a console name"
# Friendly fire on (a setting the hosting takes): on TestLevel1 c's hit on the other player's actor is
# to reach it, where with it off it is refused.
type_lines "Frontend.Lobby.FriendlyFire 1"
type_lines "Exec host.cfg"
wait_for 30 "$OUT" "Server listening on" || { fail "host.cfg did not start the game server"; exit 1; }
find_hosted_lobby
wait_for 30 "$OUT" "Next map will be Quarry (COOP)" || fail "host.cfg did not put Quarry next"
type_lines "MapRotation.AddMap TestLevel1 COOP"

CLIENT_SECONDS=240
CLIENT_OPTIONS=(--sent-times --loadout 0x51A76750,0x51A76751,0,0,0,0,0,0 --received 32855 --received 32854)
start_client a --slot 1
start_client b --slot 0
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }

type_lines_and_wait 30 "${CHEATS[@]}" || fail "the server did not answer the cheats' names"
for name in "${CHEATS[@]}"; do
    plain < "$OUT" | grep -qaxF -- "$name: false" || fail "in the match '$name' did not read false"
done
type_lines "Exec cheats.cfg"
type_lines_and_wait 30 "Cheat.Player.ImmunityToDamage" || fail "the server did not answer after the configuration file"
plain < "$OUT" | grep -qaxF -- "Cheat.Player.ImmunityToDamage: true" ||
    fail "the configuration file did not switch the players' immunity on"

# The soldiers see the players and fire: a hit on a player's actor reaches both clients (the
# damage message comes from its victim, which is no soldier).
player_hit() { # file
    awk '$2 == "received" && ($4 == 32855 || $4 == 32854) { for (i = 1; i < NF; i++) if ($i == "from" && ($(i + 1) < 14000 || $(i + 1) > 14007)) found = 1 } END { exit !found }' "$1"
}
end=$((SECONDS + 120))
until player_hit "$WORK/a/out" && player_hit "$WORK/b/out"; do
    [ "$SECONDS" -lt "$end" ] || { fail "no soldier's hit on a player reached both clients"; break; }
    sleep 0.2
done
# Some seconds more of their fire on the immune players.
wait_server_seconds 5 "$WORK/a/out" || fail "client a did not see the server play five seconds more"

# The soldiers immune: the kill-all cheat runs once and goes back to false, and no soldier is hurt.
type_lines "Cheat.AI.ImmunityToDamage 1" "Cheat.Global.KillAll 1"
type_lines_and_wait 30 "Cheat.AI.ImmunityToDamage" || fail "the server did not answer the soldiers' immunity"
wait_server_seconds 1 "$WORK/a/out" || fail "client a did not see the server play a second more"
marks="$(plain < "$OUT" | grep -caxF -- "Cheat.Global.KillAll: false")"
type_lines_and_wait 30 "Cheat.Global.KillAll" || fail "the server did not answer the kill-all cheat"
[ "$(plain < "$OUT" | grep -caxF -- "Cheat.Global.KillAll: false")" -eq $((marks + 1)) ] ||
    fail "'Cheat.Global.KillAll' did not read false a second after it was set"
wait_server_seconds 1 "$WORK/a/out" || fail "client a did not see the server play a second more"
CHECK="$(check_records immune)"
[ -z "$CHECK" ] || fail "while the soldiers were immune: $CHECK"

# Without their immunity every soldier dies, and the objective ends the match.
type_lines "Cheat.AI.ImmunityToDamage 0" "Cheat.Global.KillAll 1"
wait_all 60 "$END_LEVEL" "$WORK/a/out" "$WORK/b/out" || fail "END_LEVEL did not reach both clients"
CHECK="$(check_records killed)"
[ -z "$CHECK" ] || fail "after the kill-all cheat: $CHECK"
end_clients
wait_for 60 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not go back to its lobby"

# The game's end took its cheats away.
type_lines_and_wait 30 "Cheat.Player.Invisible" || fail "the server did not answer in the lobby"
unknown_name "Cheat.Player.Invisible" || fail "after the match 'Cheat.Player.Invisible' was still a console name"

# Nothing unexpected was written up to here.
FINDINGS="$(report_check_findings)" || fail "the server wrote what nobody expects before TestLevel1: $FINDINGS"
export REPORT_CHECK="$CALLER_REPORT_CHECK"

# --- TestLevel1: the players immune to a blast that still hits the crate, and grenades without end.
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
wait_for 30 "$OUT" "Next map will be Test Level One (COOP)" || fail "the rotation did not move to TestLevel1"
BLAST_CRATE=7100
GATE="$WORK/gate"
: > "$GATE"
# The level's grenade held in the hand at (0, 1, 0), as the held grenades test asks for it.
HELD="000000000000803f00000000""000000000000000000000000""000000000000000000000000""0000803f"
HELD+="0000803f""0065a751""00000000""e7030000""01000000"
GRENADE="rawas:myactor:myactor:803f:$HELD"
CLIENT_SECONDS=180
CLIENT_OPTIONS=(--sent-times --projectiles)
# Client c, whose loadout holds two grenades, asks for one in the hand as soon as it knows its
# actor; the rest waits for the gate: the hit on the crate and the two hits on the players on the
# gate's first three lines, two more grenades on the next two.
start_client c --slot 1 --loadout 0x51A76750,0x51A76751,0,0,0,0,1,0,0x51A76500,2 --send-on-actor --send "$GRENADE" \
    --action-gate "$GATE" --gated-send "victim:$BLAST_CRATE:10" --gated-send victim:myactor:10 \
    --gated-send victim:otheractor:10 \
    --gated-send "$GRENADE" --gated-send "$GRENADE"
start_client d --slot 0
wait_joined c d
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/c/out" "$WORK/d/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
type_lines_and_wait 30 "Cheat.Player.ImmunityToDamage 1" "Cheat.Player.InfiniteAmmo 1" "Cheat.Player.ImmunityToDamage" \
    "Cheat.Player.InfiniteAmmo" || fail "the server did not answer the cheats on TestLevel1"
for name in Cheat.Player.ImmunityToDamage Cheat.Player.InfiniteAmmo; do
    plain < "$OUT" | grep -qaxF -- "$name: true" || fail "on TestLevel1 '$name' did not read true"
done
wait_for 60 "$WORK/c/out" " 803f sent size" || fail "client c did not ask for its first grenade"

printf '%s\n' "hit crate" "hit c" "hit d" >> "$GATE"
wait_for 60 "$WORK/c/out" "victim sent victim $BLAST_CRATE" || fail "client c did not send its hit on the crate"
for c in c d; do
    wait_for_grep E 30 "$WORK/$c/out" " id 3285[45] class 0 size " || fail "client $c heard of no damage"
    python3 - "$WORK/$c/out" "$BLAST_CRATE" << 'PYEOF' || fail "client $c did not hear of the hit on the crate"
import sys
for line in open(sys.argv[1], errors="replace"):
    words = line.split()
    if len(words) > 9 and words[1] == "entity" and words[3] in ("32854", "32855") and words[9] == sys.argv[2]:
        sys.exit(0)
sys.exit("no damage message from the crate")
PYEOF
done
wait_server_seconds 2 "$WORK/c/out" || fail "client c did not see the server play two seconds more"
for n in 1 2; do echo "grenade $n" >> "$GATE"; done
for c in c d; do
    wait_for_grep E 60 "$WORK/$c/out" "^[0-9]+ create id [0-9]+ class 32779 " 3 ||
        fail "client $c was not told of three grenades"
done
wait_server_seconds 2 "$WORK/c/out" || fail "client c did not see the server play two seconds more"
python3 - "$WORK/c/out" "$WORK/d/out" << 'PYEOF' || fail "on TestLevel1: see above"
import re, struct, sys
out = []
for name, path in zip("cd", sys.argv[1:3]):
    health = {}
    grenades = 0
    for l in open(path, errors="replace"):
        l = l.split()
        if not re.match(r"^\d+$", l[0] if l else "") or len(l) < 14 or l[2] != "id":
            continue
        if l[1] == "create" and l[l.index("class") + 1] == "32779":
            grenades += 1
        if l[l.index("id") + 1] != "152" or l[l.index("class") + 1] != "32769":
            continue
        data = bytes.fromhex(l[l.index("data") + 1])
        # The player's GUID an actor's record names (999: an AI's).
        if len(data) < 164 or struct.unpack_from("<I", data, 140)[0] == 999:
            continue
        health.setdefault(int(l[l.index("from") + 1]), []).append(struct.unpack_from("<f", data, 32)[0])
    if len(health) != 2:
        out.append("%s: records of %d players' actors" % (name, len(health)))
    # The damage applied to an entity (0x8057 and its plain form 0x8056), sent from the victim.
    victims = {l.split()[9] for l in open(path, errors="replace")
               if len(l.split()) > 9 and l.split()[1] == "entity" and l.split()[3] in ("32855", "32854")}
    unhit = sorted(g for g in health if str(g) not in victims)
    if unhit:
        out.append("%s: no hit reached the players' actors %s" % (name, unhit))
    for g, h in sorted(health.items()):
        if min(h) < max(h):
            out.append("%s: player's actor %d lost health (%.1f to %.1f) though immune" % (name, g, max(h), min(h)))
    if grenades != 3:
        out.append("%s: told of %d grenades, not 3" % (name, grenades))
if out:
    sys.exit("; ".join(out))
PYEOF
grep -qaF "Held projectile 0x51a76500" "$WORK/logfiles/debugger_output.txt" && fail "a grenade was refused with the ammunition cheat on"
end_clients

type_lines "Quit"
wait "$SERVER_PID"
SERVER_PID=""
[ "$FAILURES" -eq 0 ] && echo "server cheats test passed"
exit "$FAILURES"
