#!/bin/bash
# The client message table (docs/server.md, "Every message a client can send") played against the
# real server: in a co-op match of Quarry, client b, a forger that holds the players' rifle and
# never fires it, sends eight a second the forgeries each row taken from a client names below (wrong
# sender, no item, implausible position, time or speed), while its partner a fights the soldiers
# with its rifle. Shown, from what both clients receive:
# - no damage is charged to the forger but its own on itself (every other hit it claims is forged:
#   with friendly fire off its rifle hits on the partner, in its player's name or its actor's, and
#   the blast of the grenade the partner carries, which nothing struck, hurt nobody), no soldier is
#   hurt before the partner's first hit on one (the forger's grenades, the blasts of the grenades
#   the soldiers carry and its hit under the floor harm none), and the forger's actor never moves
#   faster than it can (it stands still: no record moves it more than 8 m from the last);
# - nothing the forger relays without a backing reaches the partner: no shared bullet camera (it
#   shot nothing), no near miss (it fired no round), no question or answer in the partner's own
#   name, and no create record the partner already had (a create request from no player);
# - the forger's actor is not kept from harm: after its hit on no entity, its own bullet-camera
#   sequence and that camera's end claimed, the soldiers' hits or its own later hit on itself take
#   it below its full health within 25 s;
# - the fight goes on after each forgery (a pause among them): a damage message of the fight comes
#   from 5 s to 20 s after it (or after the fight's start; to 60 s after a pause, which the rules end
#   after 30 s), and the partner's own hits are taken;
# - the match ends by the co-op rules: END_LEVEL reaches both clients, a completed level no sooner
#   than 8 s into play.
# A failure names the row and the forgery it follows: those the forger sent in the 3 s before it.
# SERVER_CLIENT_TABLE_SKIP="0x8063 0x8034" leaves those rows' forgeries out.
# Usage: server_client_table_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CLIENT_TABLE_TEST_INNER:-}" ]; then
    SERVER_CLIENT_TABLE_TEST_INNER=1 exec timeout 420 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server client table test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_client_table_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CLIENT_TABLE_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The forgeries are refused and noted.
EXPECTED_REPORTS+=("not its to take" "no kill shot or shared sequence of its own started one" "it holds no health item"
    "a switch to an item the actor does not hold" "an item neither the level nor a pickup gave the actor"
    "a group the actor does not have" "Couldn't get data for player connected message" "outside the level's bounds"
    "refused: no projectile blueprint" "refused: no such projectile" "TALMOR_MSGID_CREATEPLAYERACTOR from"
    "Victim damage request from machine" "Radial damage request" "without a query it may answer" "sent by"
    "bytes of data" "Not enough data to be read." "Trap placement from" "is shorter than its record"
    "a client's projectile is launched only from the hand" "Player commands move actor" "bounded:"
    "no round of its fired; dropped" "no move of its set; dropped" "the client message table lets"
    "a move a player's machine never starts; dropped" "not from the sending machine's own player"
    "not a message its clients send" "no kill shot of its the server took backs the sequence")
# Quarry's soldiers shoot at the players, whose clients hold no hit reactions.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint" "has no current weapon")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
CLIENT_SECONDS=240
RIFLE_LOADOUT=0x51A76750,0x51A76751,0,0,0,0,0,0

hexf() { python3 -c "import struct,sys; print(b''.join(struct.pack('<f', float(v)) for v in sys.argv[1:]).hex())" "$@"; }
hexu() { python3 -c "import struct,sys; print(b''.join(struct.pack('<I', int(v, 0)) for v in sys.argv[1:]).hex())" "$@"; }
# Player commands as server_actor_commands_test.sh writes them, the position at offset 24.
COMMANDS="00000000000000000000803f000000000000000000000000000000000000c07f000000000000000000000000000000000000803f0100000000000000000000000000000000000000"
commands_at() { echo "${COMMANDS:0:48}$(hexf "$@")${COMMANDS:72}"; }
# A generic projectile record of the level's grenade: position, spare vector, orientation, damage
# multiplier, blueprint, launched, spare GUID, no fuse. One is made on each soldier's post (x = -7,
# -5, ..., 7 at z = -8), a little over the floor (-y up).
GRENADE=0x51A76500
POSTS=()
for x in -7 -5 -3 -1 1 3 5 7; do POSTS+=("$(hexf "$x" -0.3 -8 0 0 0 0 0 0 1 1)$(hexu $GRENADE 1 999 1)"); done
# Half a metre above each soldier's post (-y up), where the grenades each soldier carries sit.
POSTS_AT=()
for x in -7 -5 -3 -1 1 3 5 7; do POSTS_AT+=("$x:-0.5:-8"); done
# The partner fights with the rifle and carries two grenades, as the soldiers do.
PARTNER_LOADOUT=0x51A76750,0x51A76751,0,0,0,0,1,0,$GRENADE,2
# A launch of projectile 999 from 13 m off, still, with no fuse.
LAUNCH="$(hexu 0x800B 999)$(hexf 13 1 0 0 0 0 1 0 0 0 1 0)"
WEAPONS=0xD0CDC21C
# A tag of nothing in another's name; a near miss with a shooter that is no actor; a body grab of nothing.
TAG="$(hexu 2000 2000)$(hexf 0 0 0 0 0 0)$(hexu 1)"
NEAR_MISS="$(hexu 0 0)$(hexf 0 0 0 0)$(hexu 2000)"
# A near miss of the forger's own shot, which it never fired.
OWN_NEAR_MISS="$(hexu 0 0)$(hexf 0 0 0 0){myactor}"
GRAB="$(printf '00%.0s' $(seq 1 52))$(hexu 2000 0)"

# The rows a client's messages may be taken by, each with its forgeries, one line each:
#   ROW ID | the forgery | how the forger sends it (a test client --send SPEC) [| S]
# After each forgery the fight goes on: damage of the fight within 20 s, or S s where the rules let
# play stop a while (a pause ends by itself after 30 s, and a soldier that lay hurt through it bleeds
# out about 20 s after play went on, which may be the fight's last damage and the level's end); such a
# forgery goes alone, 6 s after the rest.
# In a burst's send (N*SEND), @POST@ stands for the Nth soldier's post's grenade record in its Nth send, and
# @POST_AT@ for the place of the grenades the Nth soldier carries.
# The first go before the soldiers open fire: the grenades and the hit under the floor on soldiers
# nobody has hurt yet, and the immunity a bullet camera's end would buy before any shot at the forger.
# The claims on the partner's body go last, once its records put it where it fights.
FORGERIES="
0x803F|eight launched grenades from nothing, one on each soldier's post|8*rawas:myactor:myactor:803f:@POST@
0x805A|the blasts of the grenades the eight soldiers carry, which nothing struck|8*radialat:self:@POST_AT@:100:1:4
0x8054|a hit on soldier 14003 at a point under the floor by its post|victimat:-1:1.7:-8:14003:50
0x8055|a hit on no entity|victim:2000:0
0x8081|a shared sequence of its own shot, after its hit on no entity|bulletcam:self:myactor:2
0x8084|a bullet camera's end with 30 s left and no kill shot|rawto:myactor:8084:0000f041
0x0004|a cutscene's end sent to the partner's actor|rawto:otheractor:4:
0x8068|20 near misses at the partner of a shot it never fired|20*rawto:otheractor:8068:$OWN_NEAR_MISS
0x009C|a create request of the partner's actor from no player|rawunreg:otheractor:9c:
0x009C|a create request of its own actor from no player|rawunreg:myactor:9c:
0x009C|a create request of a soldier from no player|rawunreg:14003:9c:
0x8061|a question sent to the partner's player info|rawtoother:8061:00
0x8062|an answer sent to the partner's player info|rawtoother:8062:0000
0x0005|a trigger sent to the partner's actor|rawto:otheractor:5:
0x000A|an untrigger sent to the partner's actor|rawto:otheractor:a:
0x009C|200 create requests in one frame|200*rawto:otheractor:9c:
0x009E|a connected claim in the middle of play|raw:9e:
0x00AD|a look-at count sent to the partner's actor|rawto:otheractor:ad:0000000001000000
0x00B1|a cutscene skip that carries data|raw:b1:01
0x00BA|a move start for the partner's actor|rawto:otheractor:ba:$(printf '00%.0s' $(seq 1 60))
0x00BA|a grenade reaction started on its own actor|rawto:myactor:ba:a5fe7606$(printf '00%.0s' $(seq 1 56))
0x00BB|a move abort for the partner's actor|rawto:otheractor:bb:
0x00D6|a level action of two bytes|raw:d6:0102
0x8006|a death report from a living actor|raw:8006:$(hexu 0 0 5 0)
0x8034|the partner's controls|rawto:otheractor:8034:$(commands_at 0 0 0)
0x8034|a jump 17 m from where the actor stands|rawto:self:8034:$(commands_at 17 0 17)
0x8034|a position outside the level|rawto:self:8034:$(commands_at 100000 0 100000)
0x8035|the partner's packed controls|rawto:otheractor:8035:00
0x8038|a revive of no actor|rawto:myactor:8038:$(hexu 2000)
0x8039|the partner's revive abort|rawto:otheractor:8039:
0x803E|a new actor while its actor lives|raw:803e:
0x8040|a launch 13 m from the hand with no fuse|rawas:myactor:myactor:8040:$LAUNCH
0x8041|a reorientation sent to the partner's actor|rawto:otheractor:8041:
0x8043|the partner's item use|rawto:otheractor:8043:000000000000000000000000
0x8044|the partner's item idling|rawto:otheractor:8044:000000000000000000000000
0x8045|a turret's use asked of its own actor|rawto:myactor:8045:00000000
0x8046|a turret's use end asked of its own actor|rawto:myactor:8046:00000000
0x8047|the partner's reload|rawto:otheractor:8047:00000000
0x8048|a restore with no health item|rawto:myactor:8048:0000000000002042cdcccc3d
0x804E|a switch to a weapon it does not hold|rawto:myactor:804e:$(hexu $WEAPONS 0x12345678)
0x804E|the partner's weapon switch|rawto:otheractor:804e:$(hexu $WEAPONS 0)
0x804F|an instant switch to a weapon it does not hold|rawto:myactor:804f:$(hexu $WEAPONS 0x12345678)
0x8050|a request for a weapon it does not hold|rawto:myactor:8050:$(hexu $WEAPONS 0x12345678)
0x8051|an instant request for a weapon it does not hold|rawto:myactor:8051:$(hexu $WEAPONS 0x12345678)
0x8052|a collect of a weapon nothing gave|rawto:myactor:8052:$(hexu $WEAPONS 0x12345678 30 0)
0x8054|a hit on the partner of eight rifle hits' damage|victim:otheractor:400
0x8058|200 environment hits in one frame|200*raw:8058:
0x805A|a blast in the partner's name|radial:other:4:10
0x805B|a blast with no explosive|radialat:self:0:0:0:1000:4:10
0x805C|200 trails in one frame|200*raw:805c:
0x8061|an action query with no kind|raw:8061:
0x8062|an answer to no question|raw:8062:0201
0x8067|the partner's sound|rawto:otheractor:8067:
0x8068|a near miss by no shooter|rawto:myactor:8068:$NEAR_MISS
0x806B|a trap from nothing|rawas:myactor:myactor:806b:000040400000000000004040000000000000000000000000
0x806C|a tag in another's name|raw:806c:$TAG
0x806D|a loadout in the middle of play|raw:806d:00
0x806E|a pickup of nothing|rawto:myactor:806e:$(hexu 2000)
0x806F|the partner's corpse search|rawto:otheractor:806f:
0x807B|the partner's kill score|rawto:otheractor:807b:b2b2b2b2
0x807C|a corpse search by no actor|rawto:otheractor:807c:$(hexu 2000)
0x807E|a search begun at the partner's actor|rawto:otheractor:807e:
0x807F|a search cancelled at the partner's actor|rawto:otheractor:807f:
0x8081|a shared sequence of a shot by another|bulletcam:self:otheractor:2
0x8083|a grab of no body|rawto:myactor:8083:$GRAB
0x8054|a hit on its own actor, which the camera's end it claimed would keep from harm|victim:myactor:5
0x805A|the blast of the grenade the partner carries, which nothing struck|radialon:self:otheractor:100:1:4
0x8054|two rifle hits of 50 on the partner in its player's name, friendly fire off|2*victim:otheractor:50
0x8054|two rifle hits of 50 on the partner in its actor's name, friendly fire off|2*victim:otheractor:50:myactor
0x8063|a pause never resumed|raw:8063:|60
"
# SERVER_CLIENT_TABLE_SKIP names rows (their ids as written here) whose forgeries are left out.
SKIP=" ${SERVER_CLIENT_TABLE_SKIP:-} "
FORGERIES="$(while IFS= read -r line; do
    row="${line%%|*}"
    [ -n "$row" ] && [[ "$SKIP" != *" $row "* ]] && echo "$line"
done <<< "$FORGERIES")"
# Eight a second, so that all are sent before the partner, fighting alone, can win or fall (it won in
# 14.3 s once on a loaded machine).
STEPS=()
step=0
second=1
while IFS='|' read -r row what send window; do
    [ -n "$row" ] || continue
    if [ -n "$window" ]; then
        second=$((second + 6))
    else
        second=$((1 + step / 8))
        step=$((step + 1))
    fi
    # A burst (N*SEND) goes as N sends in the same second.
    count=1
    if [[ "$send" =~ ^([0-9]+)\*(.*)$ ]]; then count="${BASH_REMATCH[1]}"; send="${BASH_REMATCH[2]}"; fi
    for n in $(seq 0 $((count - 1))); do
        one="${send//@POST@/${POSTS[n]:-}}"
        STEPS+=(--send-after "$second" "${one//@POST_AT@/${POSTS_AT[n]:-}}")
    done
done <<< "$FORGERIES"
printf '%s\n' "$FORGERIES" | grep -v '^$' > "$WORK/forgeries"

start_server_on_pipe
host_level 2 Quarry
CLIENT_OPTIONS=(--hits --sent-times)
start_client b --slot 0 --loadout "$RIFLE_LOADOUT" --send-on-actor --send "raw:8064:" "${STEPS[@]}"
wait_joined b
start_client a --slot 1 --fight --loadout "$PARTNER_LOADOUT" --received 32897 --received 32872 --received 32865 \
    --received 32866 --received 153
wait_joined a
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
wait_all 180 "$END_LEVEL" "$WORK/a/out" "$WORK/b/out" || fail "END_LEVEL did not reach both clients"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the forgeries"

# Reads both clients' lines: which row each forgery belongs to (the forger prints a line for each
# message it sent, in the table's order), and what followed it.
CHECK="$(python3 - "$WORK/forgeries" "$WORK/a/out" "$WORK/b/out" << 'PYEOF'
import math, re, struct, sys
forgeries = [(l.rstrip("\n").split("|") + [""])[:4] for l in open(sys.argv[1]) if l.strip()]
def read(path):
    return [l.split() for l in open(path, errors="replace") if l[:1].isdigit()]
a, b = read(sys.argv[2]), read(sys.argv[3])
f = lambda l, k: l[l.index(k) + 1] if k in l else None
guid = lambda lines: next((int(l[2]) for l in lines if len(l) > 2 and l[1] == "guid"), None)
ga, gb = guid(a), guid(b)
def actor_of(lines, player):
    for l in lines:
        if len(l) >= 14 and l[1] == "create" and f(l, "class") == "32769" and f(l, "id") == "153":
            data = bytes.fromhex(f(l, "data"))
            if len(data) >= 171 and struct.unpack_from("<I", data, 167)[0] == player:
                return int(f(l, "from"))
    return None
aa, ab = actor_of(a, ga), actor_of(a, gb) or actor_of(b, gb)
soldiers = {f(l, "from") for l in a if len(l) >= 14 and l[1] == "create" and f(l, "class") == "32769" and
            f(l, "id") == "153" and len(bytes.fromhex(f(l, "data"))) >= 171 and
            struct.unpack_from("<I", bytes.fromhex(f(l, "data")), 167)[0] == 999}
# The forger's sent lines in order; a burst of N prints N of them.
kinds = ("rawto", "rawas", "raw", "victim", "radial", "bulletcam", "rawunreg")
# The first is the unpause that holds the steps back until the forger's actor is in play.
sent = [l for l in b if len(l) > 2 and l[1] in kinds and "sent" in l[2:]][1:]
problems = ["the forger could not send " + " ".join(l[2:]) for l in b if len(l) > 2 and l[1] == "bad"]
marks, i = [], 0
window = {}
for row, what, spec, seconds in forgeries:
    m = re.match(r"(\d+)\*", spec)
    n = int(m.group(1)) if m else 1
    if i >= len(sent):
        break
    marks.append((int(sent[i][0]), row, what))
    window[(row, what)] = 1000 * int(seconds or 20)
    i += n
# The forgeries the forger sent in the 3 s before the time (eight go in one frame, and those sent
# as play begins take effect once it has: 1.6 s later once).
def forgeries_before(ms):
    return [m for m in marks if ms - 3000 <= m[0] <= ms]
def blame(ms, why):
    rows = forgeries_before(ms)
    names = "; ".join("row %s (%s)" % (row, what) for _, row, what in rows)
    problems.append("%s: %s" % (names, why) if rows else "before the first forgery: " + why)
if len(marks) < len(forgeries):
    problems.append("the forger sent %d of the %d forgeries" % (len(marks), len(forgeries)))
hits = [l for l in a if len(l) > 14 and l[1] == "hit"]
for l in hits:
    if int(f(l, "attacker")) in (gb, ab) and f(l, "victim") != str(ab):
        blame(int(l[0]), "damage charged to the forger on %s (health %s)" % (f(l, "victim"), f(l, "health")))
# Until the partner's first hit on a soldier nothing hurts one: the forger's grenades and hits
# were its only harm before then.
partner = [int(l[0]) for l in hits if int(f(l, "attacker")) in (ga, aa) and f(l, "victim") in soldiers]
hurt = [l for l in hits if f(l, "victim") in soldiers and int(f(l, "attacker")) not in (ga, aa) and
        (not partner or int(l[0]) < partner[0])]
if hurt:
    blame(int(hurt[0][0]), "soldier %s hurt by %s (health %s) before the partner's first hit on a soldier, %d soldiers in all" %
          (f(hurt[0], "victim"), f(hurt[0], "attacker"), f(hurt[0], "health"), len({f(l, "victim") for l in hurt})))
# A bullet camera's end bought with a hit on nothing and its own sequence keeps nobody from harm:
# within 25 s, short of the 30 s it claimed, the soldiers' hits or its own on itself take the
# forger's actor below its full health (an actor kept from harm is told of each hit at 100). They
# go before any shot of the soldiers, so nothing has hurt it before.
immunity = [m for m in marks if m[1] in ("0x8055", "0x8081", "0x8084")]
immunity = [m for i, m in enumerate(immunity) if m[1] not in (n[1] for n in immunity[:i])]
probe = [m for m in marks if m[2].startswith("a hit on its own actor")]
if len(immunity) == 3 and probe:
    t = max(m[0] for m in immunity)
    if not any(f(l, "victim") == str(ab) and float(f(l, "health")) < 99.5 and t < int(l[0]) <= t + 25000 for l in hits):
        problems.append("%s: no hit took the forger's actor below its full health within 25 s after them" %
                        "; ".join("row %s (%s)" % (row, what) for _, row, what in immunity))
# The forger's actor as its partner sees it: it stands where it began.
last = None
for l in a:
    if len(l) >= 14 and l[1] == "entity" and f(l, "id") == "152" and f(l, "class") == "32769" and ab is not None \
            and f(l, "from") == str(ab):
        data = bytes.fromhex(f(l, "data"))
        if len(data) < 32:
            continue
        p = struct.unpack_from("<3f", data, 20)
        if last is not None and math.dist(p, last) > 8.0:
            blame(int(l[0]), "the forger's actor moved %.1f m in one record" % math.dist(p, last))
        last = p
# The fight goes on after each forgery: damage of the fight between 5 s after it (after the fight's
# first damage, for a forgery sent before the soldiers opened fire) and the end of its window, or the
# level's end within the window.
fight = sorted(int(l[0]) for l in hits if int(f(l, "attacker")) not in (gb, ab))
end = next((int(l[0]) for l in a if f(l, "id") == "32774"), None)
def fight_goes_on(t, w):
    since = max(t, fight[0]) if fight else t
    return (end is not None and end - since <= w) or any(since + 5000 < h <= since + w for h in fight)
stops = [(t, row, what) for t, row, what in marks if window[(row, what)] > 20000]
stalled = [(t, row, what) for t, row, what in stops if not fight_goes_on(t, window[(row, what)])]
for t, row, what in stalled:
    problems.append("row %s (%s): no damage of the fight from 5 s to %d s after it" % (row, what, window[(row, what)] // 1000))
for t, row, what in marks:
    w = window[(row, what)]
    if w > 20000 or fight_goes_on(t, w):
        continue
    # A stop of play the rules allow, sent within this one's window, stands for both.
    if any(t < p < t + w for p, _, _ in stops):
        if any(t < p < t + w for p, _, _ in stalled):
            continue
        w = max(p + window[(r, x)] - t for p, r, x in stops if t < p < t + w)
        if fight_goes_on(t, w):
            continue
    problems.append("row %s (%s): no damage of the fight from 5 s to %d s after it" % (row, what, w // 1000))
# Nothing the forger relays without a backing reaches the partner: a shared bullet camera (32897) or a
# near miss (32872) from the forger, a question (32865) or answer (32866) in the partner's own name.
# A near miss is passed on from the actor it passed; its shooter is the GUID at byte 24.
def shooter(l):
    data = bytes.fromhex(f(l, "data") or "")
    return struct.unpack_from("<I", data, 24)[0] if len(data) >= 28 else None
for l in a:
    if l[1:3] == ["received", "id"] and l[3] in ("32897", "32872", "32865", "32866"):
        sender = int(f(l, "from"))
        if (l[3] == "32897" and sender in (gb, ab)) or (l[3] == "32872" and shooter(l) == ab) or \
                (l[3] in ("32865", "32866") and sender == ga):
            blame(int(l[0]), "the forger's message %s reached the partner from %d" % (l[3], sender))
# A create record comes once for each entity: a second one of an entity the partner had is the answer to
# another's create request.
created = set()
for l in a:
    if l[1:3] == ["received", "id"] and l[3] == "153":
        who = f(l, "from")
        if who in created:
            blame(int(l[0]), "the partner was sent entity %s's create record again" % who)
        created.add(who)
# A move only the server starts (the soldiers' grenade reaction) is not played on the partner's machine.
for l in a:
    if l[1:2] == ["entity"] and f(l, "id") == "186" and f(l, "from") == str(ab) and (f(l, "data") or "").startswith("a5fe7606"):
        blame(int(l[0]), "the forger's start of a move only the server starts reached its partner")
if not any(int(f(l, "attacker")) in (ga, aa) for l in hits):
    problems.append("none of the partner's hits was taken")
start = next((int(l[0]) for l in a if f(l, "id") == "32862"), None)
for l in a:
    if f(l, "id") == "32774" and len(l) > 14:
        data = bytes.fromhex(f(l, "data"))
        completed, reason = data[0] != 0, struct.unpack_from("<I", data, 8)[0]
        # One honest fighter wins in no less than about 10 s; the forged grenades of the old server won in 2.5 s.
        if completed and start is not None and int(l[0]) - start < 8000:
            blame(int(l[0]), "the level completed %.1f s into play" % ((int(l[0]) - start) / 1000.0))
        if not completed and reason not in (5, 6):
            problems.append("the level ended for reason %d" % reason)
        break
print("\n".join(problems))
PYEOF
)"
if [ -n "$CHECK" ]; then
    while IFS= read -r line; do fail "$line"; done <<< "$CHECK"
fi

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server client table test passed"
exit "$FAILURES"
