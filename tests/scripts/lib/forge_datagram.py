"""Sends one datagram to a UDP port on 127.0.0.1 with another program's port as its source, as a
forger on the network can: through a raw socket, so it needs root (CAP_NET_RAW).

  forge_datagram.py <source port> <destination port> <kind> [count]

  close       a CONNECTION_CLOSE with serial 0 and reason 1 (10 bytes)
  checksum    a KEEPALIVE whose checksum is wrong (6 bytes)
  garbage     the bytes 0 to 39
  window      an engine message (a 20-byte header, no data) with a good checksum and serial 0x4000,
              far ahead of any short match's
  closesweep  1,024 CONNECTION_CLOSEs, reason 1, with serials 1, 65, 129, ... 65473: one in each
              block of 64, what a forger who never sees the traffic sends
  rejectsweep 1,024 CONNECTION_REJECTs, reason 10, with the serials of closesweep
  closeall    65,535 CONNECTION_CLOSEs, reason 1, one with each serial from 1 to 65535, 32 every
              10 ms, well within what a server reads (the ones it cannot read are lost)
  keepaliveall, challengerequestall, challengeresponseall
              65,535 of that numbered message, one with each serial, paced as closeall, from 0x8000
              up, then from 1 up to 0x7FFF: what a forger who takes every serial of a peer's window
              sends, ending half the serial space from where the peer's serials began
  numberedall:ID
              the transport ID (hexadecimal) with the game ID and 8 zero bytes, swept as keepaliveall
              (0xF00D, 0xF010, 0xFFFF: IDs the peer never sends numbered, or no row lists), 64
              every 10 ms
  engineall   an engine message of ID 0x8001 (the 20-byte header, data size 0), swept as numberedall:
              well-formed, so its serials are taken, and the sweep ends half the serial space away
  flood:ID    count unnumbered datagrams of the transport ID (hexadecimal) with the game ID and 8 zero
              bytes, at [rate] a second (default 500)
  netsim      NETSIM_SETTINGS with serial 0: a latency of 4000 ms and every datagram dropped (20 bytes)
  enumhosts   ENUMHOSTS with a good checksum and lobby byte 1 (20 bytes), count times (default 1)
  keepalive   an unnumbered KEEPALIVE (serial 0, 6 bytes), count times, one every 200 ms: what keeps
              a stalled player's game connection from its time-out
  farpair:SERIAL
              an engine message of ID 0x8001 (the 20-byte header, data size 0) at the serial
              (hexadecimal), and the very same again 300 ms later: a blind forger's two datagrams
  closetwice  closeall twice, back to back, 128 every 10 ms (about 5 s each)
  run:FIRST:LAST
              an engine message of ID 0x8001 (the 20-byte header, data size 0) at each serial from FIRST
              to LAST (decimal), ascending, 64 every 10 ms: a blind forger's run from where every
              connection's serials start (2), ahead of a peer whose reliable messages are few
  unnumberedall
              every ID from 0x0000 to 0xFFFF with serial 0, the game ID and 8 zero bytes, 64 every 10 ms
  wrongsizes  closes, pongs, pings and acknowledgements of the wrong size: closes with 8 bytes after
              the game ID (serial 0, and serials 1 to 65535 in steps of 64), pongs of 0 and 8 bytes,
              pings of 2 bytes, acknowledgements of no serial, each unnumbered 16 times

  joinstart   what ends or derails a join, the wire review's datagrams, one round every 27 ms for count
              seconds (default 8): rejections (reason 8) at serials 0 and 2, a close at serial 0, accepts
              at serials 2 and 0 and a challenge response at serial 0. The destination may be pid:N, every
              UDP port of process N as ss shows them, looked up again every 200 ms (a joiner that tries
              again opens a new port); it prints "forging" once its first round went.

  forge_datagram.py <source port> <destination port> <kind> [count] [rate]

Exits 2 when a raw socket cannot be opened (not root), 0 when the datagram went.
"""
import socket
import struct
import sys
import time

GAME_ID = 54
HASH_SEED = 0x9E3779B9


def checksum(payload):
    value = HASH_SEED
    for byte in payload:
        value = (value * 31 + byte) & 0xFFFFFFFF
    return ((value >> 16) ^ (value & 0xFFFF)) & 0xFFFF


def datagram(serial, payload, good=True):
    value = checksum(payload)
    return struct.pack("<HH", serial, value if good else value ^ 0x5A5A) + payload


def close(serial):
    return datagram(serial, struct.pack("<HHH", 0xF005, GAME_ID, 1))


NUMBERED = {
    "keepaliveall": struct.pack("<H", 0xF006),
    "challengerequestall": struct.pack("<HHII", 0xF00A, GAME_ID, 0, 0),
    "challengeresponseall": struct.pack("<HHII", 0xF00B, GAME_ID, 0x12345678, 0),
}


def half_space_sweep(payload):
    return [datagram(serial, payload) for serial in list(range(0x8000, 0x10000)) + list(range(1, 0x8000))]


def wrong_sizes():
    bad_close = struct.pack("<HH8x", 0xF005, GAME_ID)
    unnumbered = [bad_close, struct.pack("<HH", 0xF008, GAME_ID), struct.pack("<HH8x", 0xF008, GAME_ID),
                  struct.pack("<HH2x", 0xF007, GAME_ID), struct.pack("<HH", 0xF009, GAME_ID), struct.pack("<H", 0xF009)]
    return ([datagram(0, payload) for payload in unnumbered for _ in range(16)] +
            [datagram(serial, bad_close) for serial in range(1, 0x10000, 64)])


def forged_all(kind, count):
    if kind.startswith("farpair:"):
        return [datagram(int(kind.split(":")[1], 16), struct.pack("<H14xI", 0x8001, 0))] * 2
    if kind == "closetwice":
        return [close(serial) for serial in range(1, 0x10000)] * 2
    if kind.startswith("run:"):
        first, last = (int(value) for value in kind.split(":")[1:3])
        return [datagram(serial, struct.pack("<H14xI", 0x8001, 0)) for serial in range(first, last + 1)]
    if kind == "unnumberedall":
        return [datagram(0, struct.pack("<HH8x", usid, GAME_ID)) for usid in range(0x10000)]
    if kind == "wrongsizes":
        return wrong_sizes()
    if kind.startswith("numberedall:"):
        return half_space_sweep(struct.pack("<HH8x", int(kind.split(":")[1], 16), GAME_ID))
    if kind == "engineall":
        return half_space_sweep(struct.pack("<H14xI", 0x8001, 0))
    if kind.startswith("flood:"):
        return [datagram(0, struct.pack("<HH8x", int(kind.split(":")[1], 16), GAME_ID))] * count
    if kind == "closesweep":
        return [close(serial) for serial in range(1, 0x10000, 64)]
    if kind == "rejectsweep":
        return [datagram(serial, struct.pack("<HHI", 0xF004, GAME_ID, 10)) for serial in range(1, 0x10000, 64)]
    if kind == "closeall":
        return [close(serial) for serial in range(1, 0x10000)]
    if kind in NUMBERED:
        serials = list(range(0x8000, 0x10000)) + list(range(1, 0x8000))
        return [datagram(serial, NUMBERED[kind]) for serial in serials]
    if kind == "netsim":
        return [datagram(0, struct.pack("<HHIIf", 0xF00C, GAME_ID, 4000, 0, 100.0))]
    if kind == "enumhosts":
        return [datagram(0, struct.pack("<HHB3xII", 0xF000, GAME_ID, 1, 0, 513500075))] * count
    return [forged(kind)] * count


def forged(kind):
    if kind == "close":
        return datagram(0, struct.pack("<HHH", 0xF005, GAME_ID, 1))
    if kind == "checksum":
        return datagram(0, struct.pack("<H", 0xF006), good=False)
    if kind == "garbage":
        return bytes(range(40))
    if kind == "window":
        return datagram(0x4000, struct.pack("<H14xI", 0x8001, 0))
    if kind == "keepalive":
        return datagram(0, struct.pack("<H", 0xF006))
    raise SystemExit("unknown kind " + kind)


JOIN_START = [
    datagram(0, struct.pack("<HHI", 0xF004, GAME_ID, 8)),
    datagram(2, struct.pack("<HHI", 0xF004, GAME_ID, 8)),
    close(0),
    datagram(2, struct.pack("<H", 0xF003)),
    datagram(0, struct.pack("<H", 0xF003)),
    datagram(0, struct.pack("<HHII", 0xF00B, GAME_ID, 0x12345678, 0)),
]


def udp_ports_of(pid):
    import subprocess
    out = subprocess.run(["ss", "-Huanp"], capture_output=True, text=True).stdout
    return sorted({int(line.split()[3].rsplit(":", 1)[1]) for line in out.splitlines() if "pid=%d," % pid in line})


def join_start(sock, source, destination, seconds):
    pid = int(destination[4:]) if destination.startswith("pid:") else None
    ports = [] if pid else [int(destination)]
    end = time.monotonic() + seconds
    looked = 0.0
    told = False
    while time.monotonic() < end:
        if pid and time.monotonic() - looked >= 0.2:
            ports = udp_ports_of(pid)
            looked = time.monotonic()
        for port in ports:
            for payload in JOIN_START:
                sock.sendto(struct.pack("!HHHH", source, port, 8 + len(payload), 0) + payload, ("127.0.0.1", 0))
        if not told:
            print("forging", flush=True)
            told = True
        time.sleep(0.027)


def main():
    if len(sys.argv) > 3 and sys.argv[3] == "joinstart":
        try:
            sock = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_UDP)
        except PermissionError:
            return 2
        join_start(sock, int(sys.argv[1]), sys.argv[2], float(sys.argv[4]) if len(sys.argv) > 4 else 8.0)
        return 0
    source, destination, kind = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    rate = float(sys.argv[5]) if len(sys.argv) > 5 else 500.0
    swept = (kind in ("closeall", "closetwice", "unnumberedall", "wrongsizes") or kind in NUMBERED or
             kind.startswith("numberedall:") or kind == "engineall" or kind.startswith("run:"))
    start = time.monotonic()
    # The new sweeps go at twice the pace: a server reads that many without the kernel dropping most.
    fast = (kind.startswith("numberedall:") or kind.startswith("run:") or
            kind in ("engineall", "unnumberedall", "wrongsizes"))
    payloads = forged_all(kind, count)
    try:
        sock = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_UDP)
    except PermissionError:
        return 2
    for index, payload in enumerate(payloads):
        if swept and index and index % (128 if kind == "closetwice" else 64 if fast else 32) == 0:
            time.sleep(0.01)
        if kind.startswith("farpair:") and index:
            time.sleep(0.3)
        if kind.startswith("flood:"):
            # Paced against the clock, so that a slow loop does not lower the rate.
            wait = start + index / rate - time.monotonic()
            if wait > 0:
                time.sleep(wait)
        if kind == "keepalive" and index:
            time.sleep(0.2)
        # A UDP checksum of 0 means none, which IPv4 allows.
        header = struct.pack("!HHHH", source, destination, 8 + len(payload), 0)
        while True:
            try:
                sock.sendto(header + payload, ("127.0.0.1", 0))
                break
            except BlockingIOError:
                pass
            except OSError as error:
                # The local send queue is full: wait for it rather than lose the datagram here.
                if error.errno != 105:
                    raise
    sock.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
