"""A searcher and a joiner of a hosted lobby on 127.0.0.1, speaking the raw datagrams
and lobby frames by hand.

  lobby_peer.py enumerate <udp port>   prints the host reply as hex on one line
  lobby_peer.py join <tcp port> [seconds] [index]
                                       joins as player <index> (0), prints the frame IDs the
                                       host sent once it closes or <seconds> (3) have passed,
                                       then stays 3 s
"""
import socket
import struct
import sys
import time

GAME_ID = 54
GAME_VALUE = 513500075
HASH_SEED = 0x9E3779B9


def byte_hash(data):
    value = HASH_SEED
    for byte in data:
        value = (value * 31 + byte) & 0xFFFFFFFF
    return value


def enumeration_request():
    payload = struct.pack("<HHB3xII", 0xF000, GAME_ID, 1, 0, GAME_VALUE)
    value = byte_hash(payload)
    return struct.pack("<HH", 0, (value >> 16) ^ (value & 0xFFFF)) + payload


def enumerate_host(port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    sock.settimeout(0.5)
    for _ in range(10):
        sock.sendto(enumeration_request(), ("127.0.0.1", port))
        try:
            reply, _ = sock.recvfrom(2048)
            print(reply.hex())
            return 0
        except socket.timeout:
            continue
    return 1


def join_lobby(port, seconds=3.0, player=0):
    data = bytearray(200)
    data[0:8] = bytes(range(0x40 + 8 * player, 0x48 + 8 * player))
    for index, char in enumerate("Joiner" + (str(player) if player else "")):
        data[24 + 2 * index] = ord(char)
    body = struct.pack("<I", GAME_ID) + bytes(data)
    frame = struct.pack("<HHI", 0xF000, len(body), byte_hash(body)) + body
    sock = socket.create_connection(("127.0.0.1", port), timeout=2)
    sock.sendall(frame)
    sock.settimeout(0.2)
    received = b""
    end = time.time() + seconds
    while time.time() < end:
        try:
            chunk = sock.recv(4096)
            if not chunk:
                break
            received += chunk
        except socket.timeout:
            pass
    ids = []
    while len(received) >= 8:
        msg_id, size = struct.unpack_from("<HH", received)
        ids.append("%04x" % msg_id)
        received = received[8 + size:]
    print(" ".join(ids))
    sys.stdout.flush()
    time.sleep(3)
    return 0


if __name__ == "__main__":
    command, port = sys.argv[1], int(sys.argv[2])
    if command == "enumerate":
        sys.exit(enumerate_host(port))
    extra = sys.argv[3:]
    sys.exit(join_lobby(port, float(extra[0]) if extra else 3.0, int(extra[1]) if len(extra) > 1 else 0))
