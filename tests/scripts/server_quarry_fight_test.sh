#!/bin/bash
# A fight on the default level as an operator hosts it ("Exec host.cfg": "Quarry", co-op) with two
# test clients playing it (--fight, the players' rifle loadout). Shown, from what both clients
# receive:
# - the soldiers perceive the players within 30 s of START_MATCH: a soldier's record changes its
#   alert state from passive, and names a target;
# - an AI shot hits a player's actor: an "apply to entity" damage message with that actor as victim
#   and a soldier as attacker reaches both clients, and the actor's health falls in its records;
#   the soldiers' bullets meet the players' actors bone by bone, so such a hit names the bone of the
#   actor's skin it struck (its zone) at both clients;
# With QUARRY_FIGHT_MODE=head (server_quarry_headshot_test.sh) the players fight as in the wound
# mode but the first player's shots are head shots as a game client claims one (--head: the head's
# bone, a kill in its critical zone): the server takes the kill only as its own copy of the soldier,
# tested bone by bone along the claimed line, shows the head's zone, and a soldier's death by a head
# shot, its hit naming the head's bone, reaches both clients; the second player's shots are in turn
# head hits that do not kill, claiming the rifle's damage times the head's zone multiplier of the
# level's weapon difficulty (--zone-wound), and chest hits: both clients see a head hit take the
# rifle's 50 times 1.5 off a soldier and a chest hit the rifle's 50; and a soldier's hit on a
# player's actor names the bone it struck at both clients;
# - the players' hits kill soldiers: a soldier's records reach health 0, both clients are told
#   (its death record and the hit that killed it), and that soldier fires no shot afterwards;
# - the match ends by the co-op rules: every soldier dead completes the objective (END_LEVEL,
#   completed, reason 0), or the players are down (END_LEVEL reason 5 or 6, not completed); that
#   END_LEVEL reaches both clients, and the server goes back to its lobby with the next map;
# - a soldier that a player's bullet would have killed is felled instead (its records' incapacitated
#   bit, alive) at both clients, the players leave it be, and it later dies or stands again.
# In every mode a completed level comes only once every soldier is really dead: each soldier's
# records reach health 0 before END_LEVEL, at both clients; and after END_LEVEL no soldier's record
# shows it alive and no soldier fires.
# With QUARRY_FIGHT_MODE=cut (server_quarry_rescue_cut_test.sh) one player fights until it sees a
# soldier felled, then shoots the first soldier it sees reviving it until that one is down (--cut),
# and fights on; the other never shoots; the players are immune from the felling until the rescuer
# is down: the felled soldier does not get up when its rescuer falls (its records keep it lying
# hurt, not revived, for the revive's 8 s unless it dies or another comes for it), and the match
# ends by the co-op rules.
# With QUARRY_FIGHT_MODE=rescue (server_quarry_rescue_test.sh) one player fights until it sees a
# soldier felled and then holds its fire (--spare), the other never shoots; the players are immune
# from the felling until the revive is through: a squad mate comes for the felled soldier, its
# records showing it reviving while the felled one's show it being revived, and the felled
# soldier stands again, alive, at both clients; it comes back crouching, stands up within 10 s and
# fires (a use of its rifle for a shot) within 10 s of standing, at both clients (the players stay
# immune until that shot); the operator then ends the match (END_LEVEL reason 4 at both clients).
# With QUARRY_FIGHT_MODE=still (server_quarry_players_down_test.sh) the two players stand in the
# open at their start points and never shoot: the soldiers down them (no soldier is hurt, but by a
# grenade of its squad's going off beside it), and the match ends as the co-op rules end a lost
# one: END_LEVEL, not completed, reason 6 (both players' actors incapacitated, both hit) or 5 (a
# player without a live actor), at both clients, after a player was seen down (the incapacitated flag in its records). The soldiers,
# whom nobody shoots, reload and throw grenades: both clients see one made in a soldier's hand,
# launched, and exploding once its fuse has burnt (by the server's stamps); so in the flank and
# alert modes too.
# With QUARRY_FIGHT_MODE=flank (server_quarry_flank_test.sh) the players never shoot either, but
# once the soldiers have fired from their cover each runs round the end of the line nearer its
# start point (--flank), so that whichever player the squad fights is soon round its flank: a
# soldier whose cover point then no longer covers it from its threat leaves it for a free point
# that does, one of the flank's points facing the line's end, as both clients' records of its
# position show; the match then ends as in the still mode.
# With QUARRY_FIGHT_MODE=alert (server_quarry_squad_alert_test.sh) the players stand and never
# shoot as in the still mode, and the squad's dozing soldier (14003, 13 m from either start point,
# whose eyes reach 4 m while it is passive) learns of them from its squad mates: its records show
# it alert with a player's actor as its target within 30 s of START_MATCH, while no player's
# actor had come within its 4 m; the match then ends as in the still mode.
# With QUARRY_FIGHT_MODE=wound (server_quarry_under_fire_test.sh) the players fight as in the
# fight mode but each shoots only at soldiers it has not seen hurt (--wound), so most soldiers
# take one hit and live on: a wounded soldier leaves the cover point it holds for another that
# covers it (the line behind, or a fallen comrade's), as both clients' records of its position
# show, and one hit at its point while it fires leaves it before its rifle's next reload (not only
# between magazines); a hit soldier flinches ("Entity.GetProperty <soldier> Is Playing Flinch",
# asked of every soldier four times a second, answers true at least once); the soldiers' rounds
# leave trails that both clients are told of (ENTITYDAMAGE_TRAIL from a soldier), and a round that
# passes a player's actor is told to that player as a near miss; the match ends by the co-op
# rules, won or lost.
# With QUARRY_FIGHT_MODE=grenade (server_quarry_grenade_test.sh) the players stand and never shoot
# as in the still mode, and each throws its three grenades, one every 8 s, as a game client throws
# them (--grenade: the item's use, the grenade held in the hand, its throw): the second player's
# come down a metre from its own feet (--grenade-at-feet), the first as soon as it is in play,
# while the players are invisible to the soldiers and so no soldier's grenade flies; the first
# player's, from once a player has been hurt, at the nearest soldier, to come down 2 m short of it.
# A soldier near a landed grenade gets away from it, its records at both clients showing it 1 m or
# more farther from the grenade when it goes off than when its fizz was first heard (2 s after it
# was made); the blasts hurt: a soldier's health falls as a grenade of the first player's goes
# off, and the second player's by 20 or more as its own goes off beside it, at both clients (from
# a second after that blast the players are seen again, and immune until the last grenade has gone
# off); the match ends by the co-op rules, won or lost.
# With QUARRY_FIGHT_MODE=hear (server_quarry_hearing_test.sh) the players stand and never shoot at
# anyone as in the still mode, but one of them fires a single round into the air as soon as play
# has begun (--shot): the squad's dozing soldier, whose eyes reach 4 m while it is passive, hears
# the shot and turns alert with that player's actor as its target within 2 s of it, by the
# server's stamps, sooner than its squad mates' sightings would wake it; the match then ends as
# in the still mode.
# With QUARRY_FIGHT_MODE=revive (server_quarry_player_revive_test.sh) the players never shoot; each
# walks to a place 10 m from the other's (--revive), and once one is down the other goes to it and
# revives it (a game client's RESUSCITATION_START); the players are immune from the other's sight of
# the fall until the revive is through: at both clients the reviver's records show it reviving and the downed one's show it being
# revived, the revive's loop starts from the reviver (its move start), and the downed player stands
# again, alive; the server writes no report of it. The operator then ends the match (END_LEVEL
# reason 4 at both clients).
# In every mode no actor is shown alive once dead: no record that arrives after an actor's first
# health-0 record gives health above 0, at either client, whenever it was made.
# The shared report check reads what the server wrote (tests/scripts/lib/server_reports.sh).
# Usage: server_quarry_fight_test.sh <path of talmor_server> <path of talmor_test_client>
set -u
# A report the README does not list fails this test.
export REPORT_CHECK="${REPORT_CHECK:-on}"

if [ -z "${SERVER_QUARRY_FIGHT_TEST_INNER:-}" ]; then
    SERVER_QUARRY_FIGHT_TEST_INNER=1 exec timeout 400 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server quarry fight test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_quarry_fight_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_QUARRY_FIGHT_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "

start_server_on_pipe
type_lines "Exec host.cfg"
wait_for 30 "$OUT" "Server listening on" || { fail "host.cfg did not start the game server"; exit 1; }
find_hosted_lobby
wait_for 30 "$OUT" "Next map will be Quarry (COOP)" || fail "host.cfg did not put Quarry next"

# The players' rifle in its slot; damage messages are printed as they arrive.
CLIENT_SECONDS=240
FIGHT_MODE="${QUARRY_FIGHT_MODE:-fight}"
CLIENT_A=()
CLIENT_B=()
case "$FIGHT_MODE" in
    still|alert) CLIENT_FIGHT=() ;;
    hear) CLIENT_FIGHT=(); CLIENT_A=(--shot) ;;
    # Round the line's ends (the soldiers at z -8), beside it: slot 1 starts at x -6, slot 0 at 6.
    flank) CLIENT_FIGHT=(); CLIENT_A=(--flank -8,-4); CLIENT_B=(--flank 8,-4) ;;
    wound) CLIENT_FIGHT=(--wound) ;;
    # The first player's shots are head-shot kills, the second's head hits that do not kill and chest hits.
    head) CLIENT_FIGHT=(); CLIENT_A=(--head); CLIENT_B=(--zone-wound) ;;
    # One player shoots, so that no second shot is on its way to a soldier the first has felled.
    rescue) CLIENT_FIGHT=(); CLIENT_A=(--spare) ;;
    cut) CLIENT_FIGHT=(); CLIENT_A=(--cut) ;;
    # Slot 1 starts at x -6 and slot 0 at 6 (z 4). 10 m apart, farther than a grenade's blast
    # reaches (5 m): one grenade between players 4 m apart downed both in one frame, which ends the
    # match before a revive. The reviver walks to its partner.
    revive) CLIENT_FIGHT=(); CLIENT_A=(--revive -5,4); CLIENT_B=(--revive 5,4) ;;
    # The players throw in turn, about 4 s apart: a soldier gets away from the grenade it heard
    # last, so two flying at once would send soldiers near one away from the other. The second
    # player's first comes at the start, the first player's first as soon as that one has hurt it.
    grenade) CLIENT_FIGHT=(); CLIENT_A=(--grenade 3); CLIENT_B=(--grenade 3 --grenade-at-feet) ;;
    *) CLIENT_FIGHT=(--fight) ;;
esac
# Each message line ends with the server's stamp (--sent-times): what the soldiers did is timed on
# the server's own clock, however late a loaded machine let the clients read it.
# The grenade mode's players carry three grenades as well.
LOADOUT=0x51A76750,0x51A76751,0,0,0,0,0,0
[ "$FIGHT_MODE" = grenade ] && LOADOUT=0x51A76750,0x51A76751,0,0,0,0,1,0,0x51A76500,3
CLIENT_OPTIONS=("${CLIENT_FIGHT[@]}" --hits --projectiles --sent-times --loadout "$LOADOUT" --received 32855 --received 32854 --received 32835)
start_client a --slot 1 "${CLIENT_A[@]}"
start_client b --slot 0 "${CLIENT_B[@]}"
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
# Rescue and cut modes: from the shooter's sight of a felled soldier until the rescue is through
# (the revive's end, and the second the felled soldier takes to stand; in the cut mode the rescuer
# shot down) the players are immune. The soldiers' grenades down idle players within seconds, and
# a lost match, or a shooter lying hurt, would leave the rescue unfinished or uncut; before and
# after it the players are hurt as in any fight. A felled soldier bleeds out 15 s after it fell
# unless a mate is on its way, and a mate has come as late as 32 s after the fall: 45 s of the
# server's play bound the immunity when no rescue comes.
# Revive mode: from a player's sight of its partner down until the revive is through; the operator
# then ends the match.
IMMUNE_PID=""
RESCUE_OVER=""
RESCUE_FROM="fight fire held: "
[ "$FIGHT_MODE" = rescue ] && RESCUE_OVER=" id 32826 " # RESUSCITATION_COMPLETE
[ "$FIGHT_MODE" = cut ] && RESCUE_OVER="the fire is free"
[ "$FIGHT_MODE" = revive ] && RESCUE_OVER=" id 32826 " && RESCUE_FROM="revive partner "
if [ -n "$RESCUE_OVER" ]; then
    (
        until grep -qaF "$RESCUE_FROM" "$WORK/a/out" "$WORK/b/out"; do
            grep -qaF "$END_LEVEL" "$WORK/a/out" && exit 0
            sleep 0.1
        done
        type_lines "Cheat.Player.ImmunityToDamage 1"
        # The bound counts from the newest felling the shooter holds its fire for: when the first
        # felled soldier died unrevived, the shooter fights on for another.
        FROM="$(awk '$(NF - 1) == "sent" { t = $NF } END { print t + 0 }' "$WORK/a/out")"
        HELD="$(grep -acF "$RESCUE_FROM" "$WORK/a/out")"
        until grep -qaF "$RESCUE_OVER" "$WORK/a/out" || grep -qaF "$END_LEVEL" "$WORK/a/out" ||
            awk -v u="$FROM" '$(NF - 1) == "sent" && $NF + 0 >= u + 45 { f = 1; exit } END { exit !f }' \
                "$WORK/a/out"; do
            if [ "$(grep -acF "$RESCUE_FROM" "$WORK/a/out")" -gt "$HELD" ]; then
                HELD="$(grep -acF "$RESCUE_FROM" "$WORK/a/out")"
                FROM="$(awk '$(NF - 1) == "sent" { t = $NF } END { print t + 0 }' "$WORK/a/out")"
            fi
            sleep 0.2
        done
        if [ "$FIGHT_MODE" = rescue ]; then
            # And until the revived soldier has fought again: its first shot once it has stood up (a
            # weapon use of usage 3, the byte after the two hashes; taking up its rifle is a use too),
            # a second and a duck's 7.5 s after the revive's end, within 25 s of the server's play (the
            # 10 s it has from standing, and a margin).
            DOWN="$(sed -n 's/.*fight fire held: soldier \([0-9]*\) is down.*/\1/p' "$WORK/a/out" | tail -n 1)"
            OVER="$(awk '$4 == "32826" && $(NF - 1) == "sent" { print $NF; exit }' "$WORK/a/out")"
            until [ -z "$OVER" ] || grep -qaF "$END_LEVEL" "$WORK/a/out" ||
                awk -v g="$DOWN" -v o="$OVER" '$(NF - 1) == "sent" && (($2 == "received" && $4 == "32835" &&
                    $10 == g && substr($14, 19, 2) == "03" && $NF + 0 > o + 8.5) || $NF + 0 >= o + 25) { f = 1; exit }
                    END { exit !f }' "$WORK/a/out"; do
                sleep 0.2
            done
            # Then the operator ends the match, as in the revive mode: the shooter holds its fire
            # for the soldier it spared, the other never shoots, and players whom only rifles hurt
            # heal about as fast as they are wounded, so a match left to the squad's grenades can
            # run on past the clients' time when the rescue came late. Not at once: the shot seen
            # can come before the soldier is up from its crouch, and the check wants one within
            # 10 s of its standing.
            wait_server_seconds 12 "$WORK/a/out"
            type_lines "Dedicated.EndMatch"
        elif [ "$FIGHT_MODE" = revive ]; then
            wait_server_seconds 2 "$WORK/a/out"
            # The operator ends the match: players whom nobody shoots regain health about as fast
            # as the soldiers' rifles wound them, so only the squad's grenades down them, and the
            # squad threw many at players who were immune; a match left to the rest can run on
            # past every wait.
            type_lines "Dedicated.EndMatch"
        fi
        type_lines "Cheat.Player.ImmunityToDamage 0"
    ) &
    IMMUNE_PID=$!
fi
# Grenade mode: from the start the players are invisible to the soldiers, so that no soldier's
# grenade flies while the second player's first one goes off at its feet: a soldier's grenade
# downing it first (they fall at a standing player's feet every few seconds) would leave it lying
# hurt, protected while it bleeds, and its own blast would not hurt it. A second after that blast
# the players are seen again and immune, until their grenades are all thrown and gone off (the
# soldiers' grenades would down both before theirs went off); 60 s of the server's play bound it.
# The cheats are the game's: the console has them once the level's game has started.
if [ "$FIGHT_MODE" = grenade ]; then
    for i in $(seq 60); do
        type_lines "Cheat.Player.Invisible 1" "Cheat.Player.Invisible"
        wait_for 1 "$OUT" "Cheat.Player.Invisible: true" && break
    done
    grep -qaF "Cheat.Player.Invisible: true" "$OUT" || { fail "the players could not be made invisible"; exit 1; }
    (
        # (Each change is told with the newest server stamp client b had then, for a failure's reading.)
        immunity() {
            type_lines "Cheat.Player.ImmunityToDamage $1"
            echo "immunity $1 typed with client b at the server's $(awk '$(NF - 1) == "sent" { t = $NF } END { print t }' "$WORK/b/out")" >&2
        }
        wait_for 200 "$WORK/b/out" " thrown at soldier " || exit 0
        OWN="$(sed -n 's/.*grenade \([0-9]*\) thrown at soldier .*/\1/p' "$WORK/b/out" | head -n 1)"
        FROM="$(awk '$(NF - 1) == "sent" { t = $NF } END { print t + 0 }' "$WORK/b/out")"
        over() { # seconds after FROM, or the match's end
            grep -qaF "$END_LEVEL" "$WORK/a/out" ||
                awk -v u="$FROM" -v s="$1" '$(NF - 1) == "sent" && $NF + 0 >= u + s { f = 1; exit } END { exit !f }' \
                    "$WORK/b/out"
        }
        until grep -qaE " id 32857 class [0-9]+ size [0-9]+ from $OWN " "$WORK/b/out" || over 20; do
            sleep 0.1
        done
        wait_server_seconds 1 "$WORK/b/out"
        immunity 1
        type_lines "Cheat.Player.Invisible 0"
        # Each player's three throws, the last one's fuse burnt.
        until [ "$(grep -ac " thrown at soldier " "$WORK/a/out")" -ge 3 ] &&
            [ "$(grep -ac " thrown at soldier " "$WORK/b/out")" -ge 3 ] || over 60; do
            sleep 0.2
        done
        wait_server_seconds 4 "$WORK/b/out"
        immunity 0
    ) &
    IMMUNE_PID=$!
fi
# Under fire: every soldier is asked whether it flinches, four times a second, until the end.
POLL_PID=""
if [ "$FIGHT_MODE" = wound ]; then
    (
        while ! grep -q "$END_LEVEL" "$WORK/a/out"; do
            for g in 14000 14001 14002 14003 14004 14005 14006 14007; do
                type_lines "Entity.GetProperty $g Is Playing Flinch"
            done
            sleep 0.25
        done
    ) &
    POLL_PID=$!
fi
# The fight runs until the co-op rules end it: the level's END_LEVEL when the objective
# completes, the match's own when the players are down.
wait_all 240 "$END_LEVEL" "$WORK/a/out" "$WORK/b/out" || fail "END_LEVEL did not reach both clients"
if [ -n "$IMMUNE_PID" ]; then
    kill "$IMMUNE_PID" 2> /dev/null
    wait "$IMMUNE_PID" 2> /dev/null
fi
if [ -n "$POLL_PID" ]; then
    kill "$POLL_PID" 2> /dev/null
    wait "$POLL_PID" 2> /dev/null
    [ "$(plain < "$OUT" | grep -c "Is Playing Flinch: true")" -ge 1 ] ||
        fail "no soldier answered that it flinched ($(plain < "$OUT" | grep -c "Is Playing Flinch: false") answers false)"
fi
# What the clients showed is in: they go (as players who quit after the match) before the lobby
# comes back.
end_clients
wait_for 60 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not go back to its lobby"
wait_for 10 "$OUT" "Next map will be Quarry (COOP)" 2 || fail "the lobby did not name the next map"

CHECK="$(python3 - "$WORK/a/out" "$WORK/b/out" "$FIGHT_MODE" << 'PYEOF'
import re, struct, sys
SOLDIERS = set(range(14000, 14008))
FLANK = sys.argv[3] == "flank"
ALERT = sys.argv[3] == "alert"
HEAR = sys.argv[3] == "hear"
STILL = sys.argv[3] == "still" or FLANK or ALERT or HEAR
# The dozing soldier and how far it sees while passive.
DOZING, DOZING_SIGHT = 14003, 4.0
WOUND = sys.argv[3] == "wound"
HEAD = sys.argv[3] == "head"
RESCUE = sys.argv[3] == "rescue"
CUT = sys.argv[3] == "cut"
GRENADE = sys.argv[3] == "grenade"
REVIVE = sys.argv[3] == "revive"
# The cover points: one 2 m in front of each soldier's post facing the players, and the flank's,
# 1 m behind and 1 m to either side of each post, facing that end of the line.
POSTS = [(-7.0 + 2.0 * i, -8.0) for i in range(8)]
FRONT_COVER = [(x, z + 2.0) for x, z in POSTS]
FLANK_COVER = [(x + side, z - 1.0) for x, z in POSTS for side in (1.0, -1.0)]
# The line to fall back to, 3 m behind the posts.
FALLBACK_COVER = [(x, z - 3.0) for x, z in POSTS]
ALL_COVER = FRONT_COVER + FLANK_COVER + FALLBACK_COVER
def cover_at(x, z):
    near = [p for p in ALL_COVER if (x - p[0]) ** 2 + (z - p[1]) ** 2 < 1.0]
    return near[0] if near else None
def at_one_of(points, x, z):
    return any((x - px) ** 2 + (z - pz) ** 2 < 1.0 for px, pz in points)
INCAPACITATED = 1 << 9
def lines(path):
    return [l.split() for l in open(path, errors="replace") if re.match(r"^\d+ ", l)]
def field(l, k): return l[l.index(k) + 1]
# A message's time in milliseconds: the stamp its sender made it with.
def made(l): return int(round(float(l[-1]) * 1000)) if l[-2] == "sent" else int(l[0])
def messages(ls, mid):
    return [l for l in ls if len(l) >= 14 and l[2] == "id" and field(l, "id") == mid]
out = []
clients = {name: lines(path) for name, path in zip("ab", sys.argv[1:3])}
def start_of(ls):
    m = messages(ls, "32862")
    return made(m[0]) if m else None
records, hits, ends, bursts = {}, {}, {}, {}
for name, ls in clients.items():
    recs = {}
    for l in messages(ls, "152"):
        data = bytes.fromhex(field(l, "data"))
        if field(l, "class") != "32769" or len(data) < 164: continue
        g = int(field(l, "from"))
        x, y, z, health = struct.unpack_from("<4f", data, 20)
        flags, = struct.unpack_from("<I", data, 124)
        alert, = struct.unpack_from("<I", data, 144)
        target, = struct.unpack_from("<I", data, 160)
        recs.setdefault(g, []).append((made(l), health, alert, target, flags, x, z))
    records[name] = recs
    # The damage applied to an entity (0x8057 and its plain form 0x8056), sent from the victim.
    hits[name] = [(made(l), int(field(l, "from"))) for l in ls
                  if len(l) > 5 and l[1] == "received" and field(l, "id") in ("32855", "32854")]
    # A weapon's use (0x8043), sent from its owner: the soldiers' bursts.
    bursts[name] = [(made(l), int(field(l, "from"))) for l in ls
                    if len(l) > 5 and l[1] == "received" and field(l, "id") == "32835"]
    ends[name] = [bytes.fromhex(field(l, "data")) for l in messages(ls, "32774")]
# Perception within 30 s of START_MATCH, in both clients' records.
for name, ls in clients.items():
    start = start_of(ls)
    alerted = [g for g, rs in records[name].items() if g in SOLDIERS and
               [r for r in rs if r[0] - start <= 30000 and r[2] != 0 and r[3] != 999]]
    if not alerted:
        out.append("%s: no soldier's record showed an alert state and a target within 30 s" % name)
# An AI shot hit a player's actor: a damage message from a player's actor reached both clients,
# and its health fell in its records.
for name in "ab":
    player_actors = [g for g in records[name] if g not in SOLDIERS]
    hurt = [g for g in player_actors if min(r[1] for r in records[name][g]) < max(r[1] for r in records[name][g])]
    victims = {h[1] for h in hits[name]}
    if not [g for g in hurt if g in victims]:
        out.append("%s: no player's actor was hit (damage message) and lost health" % name)
# The soldiers' bullets meet the players' actors bone by bone: in the fight, a soldier's hit on a
# player's actor names the bone of its skin (0 to 3) it struck, the hit's zone, at both clients (a
# grenade's names none).
if sys.argv[3] in ("fight", "head"):
    for name in "ab":
        told = [l for l in clients[name] if len(l) > 18 and l[1] == "hit" and l[2] == "from"]
        soldier_hits = [(int(field(l, "victim")), int(field(l, "part"))) for l in told
                        if int(field(l, "attacker")) in SOLDIERS and int(field(l, "victim")) not in SOLDIERS]
        if not [h for h in soldier_hits if 0 <= h[1] <= 3]:
            out.append("%s: no soldier's hit on a player's actor named the bone it struck: %s" % (name, soldier_hits[:5]))
# Head shots (head mode): a player's head shot kills the soldier at once, the server having found the
# head's zone on its own copy of the soldier: both clients are told of a hit on a soldier that names
# the head's bone (3) as the part it reacts with and leaves it at health 0.
if HEAD:
    for name in "ab":
        told = [l for l in clients[name] if len(l) > 18 and l[1] == "hit" and l[2] == "from"]
        heads = [l for l in told if int(field(l, "victim")) in SOLDIERS and int(field(l, "attacker")) not in SOLDIERS
                 and int(field(l, "reaction")) == 3 and float(field(l, "health")) == 0.0]
        if not heads:
            out.append("%s: no player's head shot killed a soldier (a hit naming the head's bone, health 0): %s" %
                       (name, [" ".join(l[12:]) for l in told if int(field(l, "victim")) in SOLDIERS][:5]))
# Zone multipliers (head mode): the level's weapon difficulty names a damage response for the head's
# zone (the rifle's 50 times 1.5) and none for the body's; the server takes a claim above a plain hit
# only where its own copy of the soldier shows the zone. The second player's head hits that do not
# kill take 75 off a soldier (a hit naming the head's bone, 3), its chest hits the rifle's own 50 (a
# hit naming another), at both clients: each such hit leaves the soldier that much below what it had
# before (its first record's health, or the hit on it told before).
RIFLE, HEAD_MULTIPLIER = 50.0, 1.5
if HEAD:
    for name in "ab":
        told = [l for l in clients[name] if len(l) > 18 and l[1] == "hit" and l[2] == "from"]
        health = {g: rs[0][1] for g, rs in records[name].items() if g in SOLDIERS}
        heads, chests = [], []
        for l in told:
            g, after = int(field(l, "victim")), float(field(l, "health"))
            if g not in SOLDIERS or int(field(l, "attacker")) in SOLDIERS: continue
            took = health.get(g, 100.0) - after
            if after > 0.0 and int(field(l, "reaction")) == 3 and abs(took - RIFLE * HEAD_MULTIPLIER) < 0.01:
                heads.append((g, after))
            if after > 0.0 and int(field(l, "reaction")) != 3 and abs(took - RIFLE) < 0.01:
                chests.append((g, after))
            health[g] = after
        print("%s: head hits that took the head's multiplier %s, chest hits that took the rifle's own %s" %
              (name, heads, chests), file=sys.stderr)
        if not heads:
            out.append("%s: no player's head hit took %.0f (the rifle's %.0f times the head's %.1f) off a soldier: %s" %
                       (name, RIFLE * HEAD_MULTIPLIER, RIFLE, HEAD_MULTIPLIER,
                        [" ".join(l[12:]) for l in told if int(field(l, "victim")) in SOLDIERS][:8]))
        if not chests:
            out.append("%s: no player's chest hit took the rifle's %.0f off a soldier" % (name, RIFLE))
# Players killed soldiers: health 0 in both clients' records, the killing hit told to both (its
# message and the record may come in either order, within a second), and no burst of that soldier
# after its death (half a second allowed for one already on its way).
dead = {}
for name in "ab":
    for g in SOLDIERS:
        died = [r[0] for r in records[name].get(g, []) if r[1] == 0.0]
        if died:
            dead.setdefault(g, {})[name] = died[0]
killed = [g for g, at in dead.items() if len(at) == 2]
if STILL:
    # The players never shot: a soldier loses health only to a grenade of its squad's that went off
    # beside it (its record within a second of the blast).
    for name, ls in clients.items():
        blasts = [made(l) for l in messages(ls, "32857") if int(field(l, "from")) >= 10000000]
        hurt_soldiers = sorted({(g, before[1], after[1], after[0]) for g, rs in records[name].items() if g in SOLDIERS
                                for before, after in zip(rs, rs[1:]) if after[1] < before[1] and
                                not [b for b in blasts if after[0] - 3000 <= b <= after[0] + 500]})
        if hurt_soldiers:
            out.append("%s: soldiers lost health (soldier, health before, after, when) though the players never "
                       "shot and no grenade went off: %s; blasts at %s" % (name, hurt_soldiers, blasts))
    # Every player down (reason 6) ends it, as does a player who has no live actor left (reason 5:
    # one the soldiers shot again while it was down, while they may not have hit the other yet).
    # The match ends in the frame the last player falls (a grenade can down both in that frame), and
    # the record of that fall goes ahead of the end: when every player is down, each is seen down and
    # losing health (to the soldiers' shots or their grenades); otherwise one is; and one of them is
    # told of a soldier's hit.
    for name in "ab":
        player_actors = [g for g in records[name] if g not in SOLDIERS]
        down = [g for g in player_actors if [r for r in records[name][g] if r[4] & INCAPACITATED or r[1] == 0.0]]
        victims = {h[1] for h in hits[name]}
        # Hurt: its health fell in its records, by a soldier's shot (a hit told) or a grenade's blast.
        hurt = [g for g in player_actors if min(r[1] for r in records[name][g]) < max(r[1] for r in records[name][g])]
        reason = struct.unpack_from("<I", ends[name][0], 8)[0] if ends[name] else 0
        if (len(player_actors) != 2 or len(down) < (len(player_actors) if reason == 6 else 1) or
                len(hurt) < (len(player_actors) if reason == 6 else 1) or not [g for g in hurt if g in victims]):
            out.append("%s: of the %d players' actors %d were seen down and %d hit" %
                       (name, len(player_actors), len(down), len(hurt)))
elif not killed and not WOUND and not RESCUE and not GRENADE and not CUT and not REVIVE:
    out.append("no soldier's death reached both clients' records")
for g in killed:
    for name in "ab":
        if not [h for h in hits[name] if h[1] == g and h[0] <= dead[g][name] + 1000]:
            out.append("%s: soldier %d died without a hit told to it" % (name, g))
        late = [b for b in bursts[name] if b[1] == g and b[0] > dead[g][name] + 500]
        if late:
            out.append("%s: dead soldier %d fired %d bursts after its death" % (name, g, len(late)))
print("killed: %s" % sorted(killed), file=sys.stderr)
# Felled soldiers (fight mode): a soldier that a player's bullet would have killed lies hurt instead
# (its records' incapacitated bit, health above 0), as the first such hit of a match always fells
# one; the players leave it be, and it later dies (bleeding, or shot once it stood again) or stands
# up again, at both clients. One still down when the level ended completed died as it ended (the
# objective counted it).
FIGHT = not STILL and not WOUND and not RESCUE and not GRENADE and not CUT and not REVIVE and not HEAD
felled = {}
for name in "ab":
    for g in SOLDIERS:
        rs = records[name].get(g, [])
        down = [r for r in rs if r[4] & INCAPACITATED and r[1] > 0.0]
        if not down: continue
        after = [r for r in rs if r[0] > down[-1][0]]
        fate = ("died %.1f s later" % ((min(r[0] for r in after if r[1] == 0.0) - down[0][0]) / 1000.0)
                if [r for r in after if r[1] == 0.0] else
                "stood again" if [r for r in after if not r[4] & INCAPACITATED and r[1] > 0.0] else "still down")
        felled.setdefault(g, {})[name] = fate
        print("%s: soldier %d felled %.1f s after START_MATCH (health %.1f), %s" %
              (name, g, (down[0][0] - start_of(clients[name])) / 1000.0, down[0][1], fate), file=sys.stderr)
        # For a failure's reading: what came to a felled soldier that died in the 2 s before its death
        # (the damage told from it, and the blasts then with the metres from it to the grenade's last
        # place) and where it lay.
        if fate.startswith("died"):
            died = min(r[0] for r in after if r[1] == 0.0)
            lay = down[-1]
            told = [(made(l) - died, field(l, "id"), field(l, "data")) for l in clients[name] if len(l) > 13 and
                    l[1] == "received" and field(l, "id") in ("32855", "32854") and int(field(l, "from")) == g and
                    -2000 <= made(l) - died <= 500]
            last = {}
            for l in messages(clients[name], "152"):
                d = bytes.fromhex(field(l, "data"))
                if field(l, "class") == "32779" and len(d) >= 84 and made(l) <= died:
                    last[int(field(l, "from"))] = struct.unpack_from("<3f", d, 16)
            near = [(made(l) - died, int(field(l, "from")), round(((last[int(field(l, "from"))][0] - lay[5]) ** 2 +
                     (last[int(field(l, "from"))][2] - lay[6]) ** 2) ** 0.5, 1) if int(field(l, "from")) in last else None)
                    for l in messages(clients[name], "32857") if -2000 <= made(l) - died <= 500]
            print("%s: soldier %d lay at %.1f %.1f; damage told %s; blasts %s" % (name, g, lay[5], lay[6], told, near),
                  file=sys.stderr)
            # And what its mates did between its fall and its death: each one's metres from it at the
            # fall and at the death, the most it moved in a quarter of a second (a dive away from a
            # grenade), and whether it showed reviving; then each grenade's last place in the 5 s
            # before the death, with the metres from it to the nearest mate.
            fell = down[0][0]
            def place_at(rs, t):
                before = [r for r in rs if r[0] <= t]
                return before[-1] if before else None
            mates = []
            for m in SOLDIERS:
                ms = [r for r in records[name].get(m, []) if fell - 250 <= r[0] <= died]
                if m == g or not ms: continue
                at_fall, at_death = place_at(ms, fell) or ms[0], place_at(ms, died) or ms[-1]
                dist = lambda r: round(((r[5] - lay[5]) ** 2 + (r[6] - lay[6]) ** 2) ** 0.5, 1)
                jump = max([((b[5] - a[5]) ** 2 + (b[6] - a[6]) ** 2) ** 0.5 for a in ms for b in ms
                            if 0 < b[0] - a[0] <= 250] or [0.0])
                mates.append((m, dist(at_fall), dist(at_death), round(jump, 1),
                              bool([r for r in ms if r[4] & (1 << 11)])))
            grenades = {}
            for l in messages(clients[name], "152"):
                d = bytes.fromhex(field(l, "data"))
                if field(l, "class") == "32779" and len(d) >= 84 and died - 5000 <= made(l) <= died:
                    grenades[int(field(l, "from"))] = (made(l) - died,) + struct.unpack_from("<3f", d, 16)
            landed = []
            for o, (t, x, y, z) in sorted(grenades.items()):
                near_mate = [((r[5] - x) ** 2 + (r[6] - z) ** 2) ** 0.5 for m, *_ in mates
                             for r in [place_at(records[name].get(m, []), died + t)] if r]
                landed.append((o, t, round(x, 1), round(z, 1), round(min(near_mate), 1) if near_mate else None))
            print("%s: soldier %d's mates from its fall to its death (guid, metres at the fall, at the death, most "
                  "moved in 0.25 s, seen reviving): %s; grenades' last places in the 5 s before (guid, ms before, x, "
                  "z, metres to the nearest mate): %s" % (name, g, mates, landed), file=sys.stderr)
# Rescued (rescue mode): the player holds its fire once it sees a soldier felled; a squad mate
# comes for it, its records showing it reviving while the felled one's show it being revived, and
# the felled soldier stands again, alive, at both clients.
BEING_REVIVED, REVIVING = 1 << 10, 1 << 11
CROUCHING = 1 << 7
if RESCUE:
    for name in "ab":
        stood = [g for g, at in felled.items() if at.get(name) == "stood again"]
        being = [g for g in felled if name in felled[g] and [r for r in records[name][g] if r[4] & BEING_REVIVED]]
        revived = [g for g in stood if g in being]
        rescuers = [m for m in SOLDIERS if [r for r in records[name].get(m, []) if r[4] & REVIVING and r[1] > 0.0]]
        print("%s: felled soldiers seen being revived %s, that stood again %s, both %s; soldiers seen reviving %s" %
              (name, being, stood, revived, rescuers), file=sys.stderr)
        if not revived or not rescuers:
            out.append("%s: no felled soldier was seen revived by a squad mate and standing again" % name)
        # Back in the fight: it came back crouching, and once a duck's 7.5 s are over it stands up
        # and fires within a few seconds of standing: 10 s, for a walk back to its cover point,
        # the first burst's second and a burst's pause of up to 3.5 s.
        for g in revived:
            rs = records[name][g]
            last = max(r[0] for r in rs if r[4] & BEING_REVIVED)
            up = [r[0] for r in rs if r[0] > last and r[1] > 0.0 and not r[4] & (INCAPACITATED | CROUCHING)]
            # Its shots: uses of usage 3 (the byte after the group's and the item's hashes).
            shots = [made(l) for l in clients[name] if len(l) >= 14 and l[1] == "received" and l[3] == "32835" and
                     int(l[9]) == g and len(bytes.fromhex(l[13])) >= 12 and bytes.fromhex(l[13])[9] == 3]
            fired = [t for t in shots if up and up[0] <= t <= up[0] + 10000]
            print("%s: revived soldier %d stood %s after its revive, fired %s after standing" %
                  (name, g, "%.1f s" % ((up[0] - last) / 1000.0) if up else "never",
                   "%.1f s" % ((fired[0] - up[0]) / 1000.0) if fired else "never"), file=sys.stderr)
            if not up or up[0] - last > 10000:
                out.append("%s: revived soldier %d did not stand up within 10 s of its revive" % (name, g))
            elif not fired:
                out.append("%s: revived soldier %d did not fire within 10 s of standing up after its revive" %
                           (name, g))
if FIGHT:
    both = [g for g, at in felled.items() if len(at) == 2]
    if not both:
        out.append("no soldier was seen felled (incapacitated, alive) at both clients")
    completed = all(ends[name] and ends[name][0][0] == 1 for name in "ab")
    for g in both:
        for name in "ab":
            if felled[g][name] == "still down" and not completed:
                out.append("%s: felled soldier %d neither died nor stood again before the level ended" % (name, g))
# Soldiers' grenades: where the players never shoot, the soldiers reload and throw. Both clients
# are told of a grenade a soldier holds (its first record, class 0x800B, a soldier as owner), of
# its launch (0x8040 from it, naming it, with its fuse), and of its explosion once the fuse has
# burnt, by the server's stamps: the blast's environment record (0x8059) from it and its
# destruction. A fuse that never burns out, or a blast before it has, fails.
PROJECTILE_CLASS, LAUNCH_ID, BLAST_ID, DESTRUCT_ID = "32779", "32832", "32857", "2"
def data(l): return bytes.fromhex(l[13]) if l[13] != "sent" else b""
def stamp(l): return float(l[-1]) if l[-2] == "sent" else None
# How near a player a grenade thrown at one goes off (metres, along the floor).
NEAR = 5.0
def made_at(t): return int(round(t * 1000))
if STILL:
    thrown, landed = {}, {}
    for name, ls in clients.items():
        ls = [l for l in ls if len(l) >= 14 and l[2] == "id" and l[4] == "class" and l[8] == "from"]
        held = {int(l[9]): l for l in ls if l[1] == "create" and l[3] == "152" and l[5] == PROJECTILE_CLASS and
                len(data(l)) >= 84 and struct.unpack_from("<I", data(l), 80)[0] in SOLDIERS}
        seen, near = set(), set()
        for g, first in held.items():
            launches = [l for l in ls if l[3] == LAUNCH_ID and int(l[9]) == g and len(data(l)) >= 56 and
                        struct.unpack_from("<I", data(l), 4)[0] == g]
            if not launches or stamp(launches[0]) is None or stamp(first) is None or stamp(launches[0]) < stamp(first):
                continue
            launched, fuse = stamp(launches[0]), struct.unpack_from("<f", data(launches[0]), 52)[0]
            blasts = [stamp(l) for l in ls if l[3] == BLAST_ID and int(l[9]) == g and stamp(l) is not None]
            gone = [stamp(l) for l in ls if l[1] == "entity" and l[3] == DESTRUCT_ID and l[5] == PROJECTILE_CLASS and
                    int(l[9]) == g and stamp(l) is not None]
            if blasts and gone and launched + fuse - 0.02 <= blasts[0] <= launched + fuse + 0.5 and gone[0] >= blasts[0]:
                seen.add(g)
                # Where it went off: its last record before the blast, against where the players'
                # actors stood then (their last records).
                at = [struct.unpack_from("<3f", data(l), 16) for l in ls if l[1] in ("create", "entity") and
                      l[3] == "152" and l[5] == PROJECTILE_CLASS and int(l[9]) == g and len(data(l)) >= 84 and
                      stamp(l) is not None and stamp(l) <= blasts[0]]
                stood = [p[-1] for p in ([r for r in rs if r[0] <= made_at(blasts[0])] for a, rs in records[name].items()
                                         if a not in SOLDIERS) if p]
                if at and stood and min((at[-1][0] - r[5]) ** 2 + (at[-1][2] - r[6]) ** 2 for r in stood) <= NEAR ** 2:
                    near.add(g)
        thrown[name], landed[name] = seen, near
        print("%s: soldiers' grenades held %d, seen launched and exploding after their fuse %d, %d of them within "
              "%.0f m of a player" % (name, len(held), len(seen), len(near), NEAR), file=sys.stderr)
    if not thrown["a"] & thrown["b"]:
        out.append("no soldier's grenade was seen at both clients made, launched and exploding after its fuse")
    # Thrown at a player: each soldier turns to its threat and throws over the distance to it, so
    # many grenades go off near a player who stands (a player who runs round the flank is often
    # gone by the time the fuse has burnt). How many varies with where the squad fights from (half
    # to nine in ten in the runs seen); a throw that ignores the player or the distance puts hardly
    # any there (1 of 22 when they flew too far), so at least a quarter is asked.
    for name in ("ab" if not FLANK else ""):
        if not 4 * len(landed[name]) >= len(thrown[name]):
            out.append("%s: %d of %d soldiers' grenades went off within %.0f m of a player" %
                       (name, len(landed[name]), len(thrown[name]), NEAR))
# Flanked soldiers: a soldier's records show it at a front cover point and later at one of the
# flank's, at both clients.
if FLANK:
    for name in "ab":
        moved = []
        for g in SOLDIERS:
            rs = records[name].get(g, [])
            front = [r[0] for r in rs if at_one_of(FRONT_COVER, r[5], r[6])]
            if front and [r for r in rs if r[0] > front[0] and at_one_of(FLANK_COVER, r[5], r[6])]:
                moved.append(g)
        print("%s: soldiers that left their cover for the flank's: %s" % (name, moved), file=sys.stderr)
        if not moved:
            out.append("%s: no soldier left its cover point for one covering it from the flank" % name)
# Squad mates alerted: the dozing soldier is alert with a player's actor as its target within
# 30 s, at both clients, and before that no player's actor was within its passive sight (any
# record of either against any of the other, so a moment between records is not missed).
if ALERT:
    for name in "ab":
        start = start_of(clients[name])
        player_actors = {g for g in records[name] if g not in SOLDIERS}
        rs = records[name].get(DOZING, [])
        woke = [r for r in rs if r[2] != 0 and r[3] in player_actors]
        if not woke or woke[0][0] - start > 30000:
            out.append("%s: the dozing soldier was not alert with a player as its target within 30 s" % name)
            continue
        t = woke[0][0]
        nearest = min([((s[5] - p[5]) ** 2 + (s[6] - p[6]) ** 2) ** 0.5 for s in rs if s[0] <= t
                       for g in player_actors for p in records[name][g] if p[0] <= t] or [0.0])
        print("%s: the dozing soldier alert %.1f s after START_MATCH with target %d; nearest player %.1f m" %
              (name, (t - start) / 1000.0, woke[0][3], nearest), file=sys.stderr)
        if nearest <= DOZING_SIGHT:
            out.append("%s: a player's actor came within %.1f m of the dozing soldier before it was alert" %
                       (name, nearest))
# A shot heard: the dozing soldier is alert with the shooter's actor as its target within 2 s of the
# shot (the shooter's rifle use told to the other client, by its stamp), at both clients.
if HEAR:
    shots = [b for b in bursts["b"] if b[1] not in SOLDIERS]
    if not shots:
        out.append("b: the shot's rifle use did not reach the other client")
    for name in ("ab" if shots else ""):
        shot, shooter = shots[0]
        woke = [r for r in records[name].get(DOZING, []) if r[2] != 0]
        print("%s: the dozing soldier alert %s after the shot, with target %s (the shooter %d)" %
              (name, "%.1f s" % ((woke[0][0] - shot) / 1000.0) if woke else "never",
               woke[0][3] if woke else "-", shooter), file=sys.stderr)
        if not woke or woke[0][0] - shot > 2000 or woke[0][3] != shooter:
            out.append("%s: the dozing soldier was not alert with the shooter as its target within 2 s of the shot" % name)
# Soldiers under fire: a wounded soldier leaves a cover point it held for another that it holds,
# alive, at both clients. A point is held where the soldier's records stand still (within 0.2 m)
# at it for a second or more, so that a point it only walked past is not one. The hold it left
# may have begun before the hit: whether the shot came while the soldier fought from its first
# point or while it was still on its way there depends on how the machine ran the clients.
def holds(rs):
    found, run = [], []
    for r in rs + [None]:
        if run and (r is None or r[1] <= 0.0 or cover_at(r[5], r[6]) != run[0][7] or
                    (r[5] - run[0][5]) ** 2 + (r[6] - run[0][6]) ** 2 > 0.04):
            if run[0][7] and run[-1][0] - run[0][0] >= 1000:
                found.append((run[0][7], run[0][0], run[-1][0]))
            run = []
        if r is not None and r[1] > 0.0:
            run.append(r + (cover_at(r[5], r[6]),))
    return found
# A soldier's rifle is in its weapons group (the hash 0xD0CDC21C leads an item message's payload).
RIFLE_GROUP = struct.pack("<I", 0xD0CDC21C)
if WOUND:
    for name in "ab":
        moved = []
        for g in SOLDIERS:
            rs = records[name].get(g, [])
            if not rs: continue
            first = rs[0][1]
            hit = [r[0] for r in rs if 0.0 < r[1] < first]
            if not hit: continue
            held = [h for h in holds(rs) if h[2] >= hit[0]]
            if [h for h in held[1:] if h[0] != held[0][0]]:
                moved.append(g)
        print("%s: soldiers that left their cover under fire: %s" % (name, moved), file=sys.stderr)
        if not moved:
            out.append("%s: no wounded soldier left a cover point it held for another" % name)
        # It leaves during its firing too, not only between magazines: a soldier hit at a point it
        # holds just after the first burst of a magazine (its rifle's last use before the hit a shot,
        # usage 3, with the full magazine of 6, at most 1.5 s before: the next burst is 2 s or more
        # after a burst's end, and its cover is looked at twice a second) leaves that point before
        # its rifle's next reload (usage 1). One that waits for the magazine's end reloads first.
        # Most hits come while the soldiers run to their first points; every hit so timed counts, but
        # for a hit that fells the soldier and any until it stands again after its revive (down, then
        # crouching at its point through the revive's duck, it leaves nothing).
        early, late = [], []
        for g in SOLDIERS:
            rs = records[name].get(g, [])
            felled = [r[0] for r in rs if r[4] & INCAPACITATED]
            stood = [r[0] for r in rs if felled and r[0] > felled[-1] and not r[4] & (INCAPACITATED | CROUCHING)]
            down_from, down_to = (felled[0] - 500, stood[0] if stood else float("inf")) if felled else (0, -1)
            drops = [r[0] for i, r in enumerate(rs) if i and 0.0 < r[1] < rs[i - 1][1] and
                     not down_from <= r[0] <= down_to]
            uses = [(made(l),) + divmod(struct.unpack_from("<I", data(l), 8)[0] >> 8, 256)[::-1] for l in clients[name]
                    if len(l) >= 14 and l[1] == "received" and l[3] == "32835" and int(l[9]) == g and
                    len(data(l)) >= 12 and data(l)[:4] == RIFLE_GROUP]
            held = holds(rs)
            for th in drops:
                at = [h for h in held if h[1] <= th <= h[2]]
                before = [u for u in uses if u[0] <= th]
                if not at or not before or before[-1][1:] != (3, 6) or th - before[-1][0] > 1500:
                    continue
                if [u for u in uses if u[1] == 1 and th <= u[0] <= at[0][2]]:
                    late.append(g)
                else:
                    early.append(g)
        print("%s: soldiers hit while firing that left before reloading: %s, after it: %s" % (name, early, late),
              file=sys.stderr)
        if late:
            out.append("%s: soldiers hit while firing reloaded before leaving their cover point: %s" % (name, late))
# The players' grenades: a soldier near one that has landed gets away from it before it goes off.
# A grenade is heard from 2 s after it was made (its fizz's first report as it flies); a soldier
# within 6 m of where it went off then is 1 m or more farther from that place when it goes off.
def at_time(rs, t):
    before = [r for r in rs if r[0] <= t]
    return before[-1] if before else None
if GRENADE:
    fled = {}
    for name, ls in clients.items():
        ls = [l for l in ls if len(l) >= 14 and l[2] == "id" and l[4] == "class" and l[8] == "from"]
        players = {g for g in records[name] if g not in SOLDIERS}
        made_by = {int(l[9]): stamp(l) for l in ls if l[1] == "create" and l[3] == "152" and l[5] == PROJECTILE_CLASS and
                   len(data(l)) >= 84 and struct.unpack_from("<I", data(l), 80)[0] in players and stamp(l) is not None}
        fled[name] = set()
        for g, t0 in made_by.items():
            blasts = [stamp(l) for l in ls if l[3] == BLAST_ID and int(l[9]) == g and stamp(l) is not None]
            at = [struct.unpack_from("<3f", data(l), 16) for l in ls if l[1] in ("create", "entity") and
                  l[3] == "152" and l[5] == PROJECTILE_CLASS and int(l[9]) == g and len(data(l)) >= 84 and
                  stamp(l) is not None and blasts and stamp(l) <= blasts[0]]
            if not blasts or not at:
                continue
            gx, gz = at[-1][0], at[-1][2]
            heard, blast = made_at(t0 + 2.0), made_at(blasts[0])
            for s in SOLDIERS:
                rs = records[name].get(s, [])
                a, b = at_time(rs, heard), at_time(rs, blast)
                if not a or not b or a[1] <= 0.0:
                    continue
                da = ((a[5] - gx) ** 2 + (a[6] - gz) ** 2) ** 0.5
                db = ((b[5] - gx) ** 2 + (b[6] - gz) ** 2) ** 0.5
                if da <= 6.0:
                    print("%s: grenade %d went off at %.1f %.1f, %.1f s after it was made; soldier %d %.1f m from it "
                          "when heard, %.1f m when it went off" % (name, g, gx, gz, blasts[0] - t0, s, da, db),
                          file=sys.stderr)
                if da <= 6.0 and db >= da + 1.0:
                    fled[name].add(g)
        print("%s: players' grenades %d, near which a soldier got away %d" % (name, len(made_by), len(fled[name])),
              file=sys.stderr)
    if not fled["a"] & fled["b"]:
        out.append("no soldier was seen at both clients getting away from a player's grenade before it went off")
# A rescue cut short (cut mode): a soldier seen reviving a felled one (its reviving flag, the felled
# one's being-revived flag) is shot down while it revives; the felled one does not get up from it:
# for the revive's 8 s after the rescuer fell (and a second more for the time it takes to stand)
# it lies hurt and is not revived, unless it dies or another mate comes to revive it.
if CUT:
    for name in "ab":
        cut = []
        for m in SOLDIERS:
            rs = records[name].get(m, [])
            fell = [i for i, r in enumerate(rs) if i and (r[1] <= 0.0 or r[4] & INCAPACITATED) and
                    rs[i - 1][1] > 0.0 and not rs[i - 1][4] & INCAPACITATED and rs[i - 1][4] & REVIVING]
            if not fell:
                continue
            t = rs[fell[0]][0]
            for g in SOLDIERS:
                gs = records[name].get(g, [])
                lying = [r for r in gs if r[0] <= t and r[4] & INCAPACITATED and r[4] & BEING_REVIVED and r[1] > 0.0]
                if g == m or not lying or lying[-1][0] < t - 1000:
                    continue
                # Another mate reviving it from then on, or its death, ends what is watched.
                other = [r[0] for s2 in SOLDIERS if s2 not in (g, m) for r in records[name].get(s2, [])
                         if r[0] > t and r[4] & REVIVING and r[1] > 0.0]
                until = min([t + 9000] + other + [r[0] for r in gs if r[0] > t and r[1] <= 0.0])
                watched = [r for r in gs if t + 500 < r[0] < until]
                up = [r for r in watched if r[1] > 5.0 or not r[4] & INCAPACITATED]
                cut.append((m, g, len(watched), len(up)))
                if up:
                    out.append("%s: soldier %d got up (health %.1f) %.1f s after its rescuer %d fell" %
                               (name, g, up[0][1], (up[0][0] - t) / 1000.0, m))
        print("%s: rescues cut short (rescuer, felled, records watched, records up): %s" % (name, cut), file=sys.stderr)
        if not cut:
            out.append("%s: no rescuer was seen shot down while it revived a felled soldier" % name)
# A player revived (revive mode): at both clients one player's actor is seen reviving while the
# other's lies down being revived, the revive's loop starts from the reviver (a move start of
# Talmor_Move_ResuscitationLoop, 0xB3371849, from its actor), and the downed one stands again alive.
LOOP_MOVE = struct.pack("<I", 0xB3371849)
if REVIVE:
    for name in "ab":
        players = sorted(g for g in records[name] if g not in SOLDIERS)
        revivers = [g for g in players if [r for r in records[name][g] if r[4] & REVIVING and r[1] > 0.0]]
        # Revived and standing again, by its partner: one that revives its partner later on, once
        # the soldiers have downed that one in turn, is revived all the same.
        revived = []
        for g in players:
            rs = records[name][g]
            being = [r[0] for r in rs if r[4] & INCAPACITATED and r[4] & BEING_REVIVED and r[1] > 0.0]
            if being and [r for r in rs if r[0] > being[0] and not r[4] & INCAPACITATED and r[1] > 1.0] and \
                    [m for m in revivers if m != g]:
                revived.append(g)
        loops = sorted({int(field(l, "from")) for l in clients[name] if len(l) >= 14 and l[2] == "id" and
                        l[3] == "186" and data(l)[:4] == LOOP_MOVE})
        print("%s: players seen reviving %s, revived and standing again %s; revive loops started by %s" %
              (name, revivers, revived, loops), file=sys.stderr)
        if not revivers or not revived:
            out.append("%s: no player was seen revived by its partner and standing again" % name)
        if not [g for g in revivers if g in loops]:
            out.append("%s: the reviver's revive loop did not start" % name)
# The dead stay dead: no record that comes after an actor's first health-0 record gives health
# above 0, at either client: neither one its server made later (by the server's stamps) nor one made
# before the death that arrives after the death's, which goes out reliably.
FIELDS = {"health": ("<f", 32), "flags": ("<I", 124)}
def record_field(l, name):
    fmt, at = FIELDS[name]
    return struct.unpack_from(fmt, bytes.fromhex(field(l, "data")), at)[0]
for name in "ab":
    died, risen, stale = {}, {}, {}
    for l in messages(clients[name], "152"):
        if field(l, "class") != "32769" or len(bytes.fromhex(field(l, "data"))) < 164: continue
        g, health = int(field(l, "from")), record_field(l, "health")
        if g in died and health > 0.0:
            (risen if made(l) >= died[g] else stale).setdefault(g, []).append((made(l) - died[g], health))
        if health <= 0.0 and g not in died:
            died[g] = made(l)
    print("%s: deaths %d; records made after the death alive %s; made before it, come after it %s" %
          (name, len(died), risen, stale), file=sys.stderr)
    for g, rs in sorted(risen.items()):
        out.append("%s: actor %d dead, then %d records made later alive (ms after its death record, health): %s" %
                   (name, g, len(rs), rs[:4]))
    for g, rs in sorted(stale.items()):
        out.append("%s: actor %d dead, then %d records made before its death arrived alive (ms after its death "
                   "record, health): %s" % (name, g, len(rs), rs[:4]))
# A completed level: every soldier's death (health 0) in its records before END_LEVEL; after
# END_LEVEL no soldier's record alive and no soldier's burst.
for name in "ab":
    if not ends[name] or REVIVE or RESCUE:  # these modes' operator ends the match, its soldiers alive
        continue
    ended = [made(l) for l in messages(clients[name], "32774")][0]
    arrived = [int(l[0]) for l in messages(clients[name], "32774")][0]
    if ends[name][0][0] == 1:
        alive = [g for g in SOLDIERS if not [l for l in messages(clients[name], "152") if int(field(l, "from")) == g and
                                             int(l[0]) <= arrived and
                                             struct.unpack_from("<f", bytes.fromhex(field(l, "data")), 32)[0] <= 0.0]]
        if alive:
            out.append("%s: the level completed while soldiers %s had no health-0 record" % (name, alive))
    risen = sorted({g for g in SOLDIERS for r in records[name].get(g, []) if r[0] > ended and r[1] > 0.0})
    fired = sorted({b[1] for b in bursts[name] if b[1] in SOLDIERS and b[0] > ended})
    if (risen or fired) and ends[name][0][0] == 1:
        out.append("%s: after END_LEVEL soldiers %s were alive in their records and %s fired" % (name, risen, fired))
# After END_LEVEL, in every mode, the fight is over: no damage is told of anyone (0x8056/0x8057, the
# exit's 0x8069/0x806A), no blast goes off (0x8058/0x8059), nobody is downed (0x8037) and no soldier
# begins a burst, by the server's stamps.
AFTER_END = {"32854": "damage", "32855": "damage", "32873": "damage", "32874": "damage", "32856": "blast",
             "32857": "blast", "32823": "a player downed"}
for name in "ab":
    if not ends[name]:
        continue
    ended = [made(l) for l in messages(clients[name], "32774")][0]
    late = sorted({(AFTER_END[field(l, "id")], int(field(l, "from"))) for l in clients[name]
                   if len(l) > 5 and l[2] == "id" and field(l, "id") in AFTER_END and
                   made(l) > ended})
    fired = sorted({b[1] for b in bursts[name] if b[1] in SOLDIERS and b[0] > ended})
    if late or fired:
        out.append("%s: after END_LEVEL came %s, and soldiers %s began bursts" % (name, late[:8], fired))
# The blasts hurt (grenade mode): a soldier's health falls within a second of a blast of a grenade
# the first player threw, and the second player's actor loses 20 or more within a second of its
# own grenade's blast beside it, at both clients.
if GRENADE:
    for name, ls in clients.items():
        ls = [l for l in ls if len(l) >= 14 and l[2] == "id" and l[4] == "class" and l[8] == "from"]
        owner = {int(l[9]): struct.unpack_from("<I", data(l), 80)[0] for l in ls if l[1] == "create" and
                 l[3] == "152" and l[5] == PROJECTILE_CLASS and len(data(l)) >= 84}
        blasts = [(made(l), owner.get(int(l[9]))) for l in ls if l[3] == BLAST_ID and int(l[9]) in owner]
        players = sorted(g for g in records[name] if g not in SOLDIERS)
        def drops(g, by, owners):
            rs = records[name].get(g, [])
            return [(before[1], after[1]) for before, after in zip(rs, rs[1:]) if after[1] <= before[1] - by and
                    [b for b in blasts if b[1] in owners and before[0] - 100 <= b[0] <= after[0] and
                     after[0] - b[0] <= 1000]]
        # A player's own blast: its health in its last record made before the blast, against its records
        # of the second from it, up to any other grenade's blast. A record made after the blast can still
        # carry the health from before it, so the fall is not looked for in the next record alone.
        def own_drops(g, by):
            rs = records[name].get(g, [])
            falls = []
            for b in [b for b in blasts if b[1] == g]:
                base = at_time(rs, b[0] - 1)
                end = min([o[0] for o in blasts if o[1] != g and o[0] >= b[0] - 100] + [b[0] + 1000])
                falls += [(base[1], r[1]) for r in rs if base and b[0] <= r[0] <= end and r[1] <= base[1] - by]
            return falls
        hurt_soldiers = [g for g in SOLDIERS if drops(g, 0.01, players)]
        hurt_players = [g for g in players if own_drops(g, 20.0)]
        print("%s: grenade blasts %d; soldiers hurt by one %s, players hurt by their own %s" %
              (name, len(blasts), hurt_soldiers, hurt_players), file=sys.stderr)
        if not hurt_soldiers:
            out.append("%s: no soldier lost health as a player's grenade went off" % name)
        if not hurt_players:
            out.append("%s: no player lost 20 or more as its own grenade went off beside it" % name)
        # What each player's records held around its own blasts (time from the blast, health, flags),
        # and the other blasts then (time, owner, metres from the player).
        where = {}
        for l in ls:
            if l[1] in ("create", "entity") and l[3] == "152" and l[5] == PROJECTILE_CLASS and len(data(l)) >= 84:
                where[int(l[9])] = struct.unpack_from("<3f", data(l), 16)
        for g in players:
            for b in [b for b in blasts if b[1] == g]:
                near = []
                for l in ls:
                    if l[3] == BLAST_ID and int(l[9]) in owner and owner[int(l[9])] != g and -2000 <= made(l) - b[0] <= 1500:
                        p = at_time(records[name].get(g, []), made(l))
                        w = where.get(int(l[9]))
                        near.append((made(l) - b[0], owner[int(l[9])],
                                     round(((p[5] - w[0]) ** 2 + (p[6] - w[2]) ** 2) ** 0.5, 1) if p and w else None))
                print("%s: player %d's own blast at %d: %s; other blasts %s" % (name, g, b[0], [
                    (r[0] - b[0], r[1], r[4]) for r in records[name].get(g, []) if -2000 <= r[0] - b[0] <= 1500], near),
                    file=sys.stderr)
# Missed rounds (wound mode): the soldiers' rounds leave trails (0x805C/0x805D from a soldier) at
# both clients, and a near miss (0x8068) reaches a player.
if WOUND:
    near = 0
    for name, ls in clients.items():
        trails = [l for l in ls if len(l) >= 14 and l[2] == "id" and l[3] in ("32860", "32861") and
                  int(field(l, "from")) in SOLDIERS]
        misses = [l for l in ls if len(l) >= 14 and l[2] == "id" and l[3] == "32872"]
        near += len(misses)
        print("%s: soldiers' trails %d, near misses %d" % (name, len(trails), len(misses)), file=sys.stderr)
        if not trails:
            out.append("%s: no trail of a soldier's round" % name)
    if not near:
        out.append("no near miss reached a player")
# The end by the co-op rules.
for name in "ab":
    if not ends[name]:
        out.append("%s: no END_LEVEL" % name)
        continue
    e = ends[name][0]
    completed, reason = e[0], struct.unpack_from("<I", e, 8)[0]
    lost = completed == 0 and reason in (5, 6)
    # The revive and rescue modes' operator ends the match (reason 4) once the revive is through.
    forced = (REVIVE or RESCUE) and reason == 4
    if not ((completed == 1 and reason == 0 and not STILL) or lost or forced):
        out.append("%s: END_LEVEL completed %d reason %d is no co-op end%s" %
                   (name, completed, reason, " of players who are down" if STILL else ""))
    start = start_of(clients[name])
    ended = [made(l) for l in messages(clients[name], "32774")][0]
    ai_hits = [h for h in hits[name] if h[1] not in SOLDIERS]
    print("%s: END_LEVEL completed %d reason %d, %.1f s after START_MATCH; %d soldiers' bursts, %d hits on "
          "players' actors, %d on soldiers, %d soldiers dead" %
          (name, completed, reason, (ended - start) / 1000.0, len([b for b in bursts[name] if b[1] in SOLDIERS]),
           len(ai_hits), len(hits[name]) - len(ai_hits), len([g for g in dead if name in dead[g]])), file=sys.stderr)
print("; ".join(out))
PYEOF
)"
[ -z "$CHECK" ] || fail "$CHECK"
type_lines "Quit"
wait "$SERVER_PID"
SERVER_PID=""
[ "$FAILURES" -eq 0 ] && echo "server quarry fight test passed"
