"""Sends one datagram to a UDP port on 127.0.0.1 with another program's port as its source, as a
forger on the network can: through a raw socket, so it needs root (CAP_NET_RAW).

  forge_datagram.py <source port> <destination port> close|checksum|garbage|window

  close     a CONNECTION_CLOSE with serial 0 and reason 1 (10 bytes)
  checksum  a KEEPALIVE whose checksum is wrong (6 bytes)
  garbage   the bytes 0 to 39
  window    a KEEPALIVE with a good checksum and serial 0x4000, far ahead of any short match's

Exits 2 when a raw socket cannot be opened (not root), 0 when the datagram went.
"""
import socket
import struct
import sys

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


def forged(kind):
    if kind == "close":
        return datagram(0, struct.pack("<HHH", 0xF005, GAME_ID, 1))
    if kind == "checksum":
        return datagram(0, struct.pack("<H", 0xF006), good=False)
    if kind == "garbage":
        return bytes(range(40))
    if kind == "window":
        return datagram(0x4000, struct.pack("<H", 0xF006))
    raise SystemExit("unknown kind " + kind)


def main():
    source, destination, kind = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    payload = forged(kind)
    try:
        sock = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_UDP)
    except PermissionError:
        return 2
    # A UDP checksum of 0 means none, which IPv4 allows.
    header = struct.pack("!HHHH", source, destination, 8 + len(payload), 0)
    sock.sendto(header + payload, ("127.0.0.1", 0))
    sock.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
