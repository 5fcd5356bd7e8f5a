"""Floods a server's UDP port on 127.0.0.1 with one kind of datagram, bounded in count and
in time, as fast as the socket takes them.

  datagram_flood.py broadcasts <udp port> <count> <seconds>
      forged test broadcasts (0xF00E): well-formed headers whose data does not match,
      and headers with a wrong sequence number, game, ID or version
  datagram_flood.py enumerations <udp port> <count> <seconds>
      valid enumeration requests of a searcher that is in a lobby (the host's state)

Prints the number of datagrams sent. With a fifth argument "replies" it prints the number of
datagrams sent, the number of replies read (until a second after the last send) and the seconds
the flood took.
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


def test_broadcasts():
    game = GAME_VALUE & 0xFFFF
    data = struct.pack("<II", 1, 2) + bytes(range(40))
    return [
        struct.pack("<HHHH", 0, game, 0xF00E, GAME_ID) + data,
        struct.pack("<HHHH", 1, game, 0xF00E, GAME_ID) + data,
        struct.pack("<HHHH", 0, game ^ 1, 0xF00E, GAME_ID) + data,
        struct.pack("<HHHH", 0, game, 0xF00E, GAME_ID + 1) + data,
    ]


def main():
    kind, port, count, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    count_replies = len(sys.argv) > 5 and sys.argv[5] == "replies"
    datagrams = test_broadcasts() if kind == "broadcasts" else [enumeration_request()]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    sock.setblocking(False)
    # Room for every reply a flood could draw, so that none is lost before it is counted.
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
    start = time.time()
    end = start + seconds
    sent = 0
    replies = 0

    def read_replies():
        # Replies are read and thrown away so that the socket's buffer never fills.
        count = 0
        try:
            while True:
                sock.recvfrom(2048)
                count += 1
        except BlockingIOError:
            pass
        return count

    while sent < count and time.time() < end:
        try:
            sock.sendto(datagrams[sent % len(datagrams)], ("127.0.0.1", port))
            sent += 1
        except BlockingIOError:
            time.sleep(0.001)
        replies += read_replies()
    took = time.time() - start
    if not count_replies:
        print(sent)
        return 0
    drain = time.time() + 1.0
    while time.time() < drain:
        replies += read_replies()
        time.sleep(0.01)
    print(sent, replies, "%.2f" % took)
    return 0


if __name__ == "__main__":
    sys.exit(main())
