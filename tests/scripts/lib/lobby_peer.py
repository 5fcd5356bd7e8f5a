"""A searcher and a joiner of a hosted lobby on 127.0.0.1, speaking the raw datagrams
and lobby frames by hand.

  lobby_peer.py enumerate <udp port>   prints the host reply as hex on one line
  lobby_peer.py join <tcp port> [seconds] [index]
                                       joins as player <index> (0), prints the frame IDs the
                                       host sent once it closes or <seconds> (3) have passed
                                       (a disconnect as f002:<reason>), then stays 3 s
  lobby_peer.py join-early <tcp port> <seconds> [index] [stay]
                                       joins as player <index> (0) and prints the ID of the
                                       host's first frame (as join) the moment it comes, or
                                       "none" after <seconds>; then stays joined <stay>
                                       seconds (0) unless the host closes, so that a test can
                                       act while this player is in
  lobby_peer.py join-as <tcp port> <player ID> <source address> <seconds>
                                       joins from <source address> with the player ID the
                                       console prints (16 hex digits) and prints the host's
                                       first frame as join-early does; then leaves
  lobby_peer.py request <tcp port> <size>
                                       sends a connect request whose body is <size> bytes (the
                                       game ID, then zeros) and prints what the host sent, as join
  lobby_peer.py request-early <tcp port> <size> <seconds>
                                       the same request, printing the host's first frame as
                                       join-early does
  lobby_peer.py trickle <tcp port> <count> <seconds> <source address>
                                       opens <count> connections from <source address> and
                                       sends a connect request on each a byte a second,
                                       opening again what the host closes, for <seconds>;
                                       prints how many connections the host closed
  lobby_peer.py flood <tcp port> <count> <parallel>
                                       sends <count> well-formed join requests, <parallel> at a
                                       time, each on a connection of its own that waits for the
                                       host's answer (2 s at most); prints how many were refused
  lobby_peer.py keep <tcp port> <count> <seconds> <source address>...
                                       opens <count> connections from each source address and
                                       sends a bad connect request on each; keeps a refused
                                       connection open and opens another at once for any the
                                       host closes, for <seconds>; prints how many it opened
  lobby_peer.py join-send <tcp port> <message id>
                                       joins as player 0, then sends an empty frame of
                                       <message id> (hex) and prints what the host sent, as join
  lobby_peer.py bad-checksum <tcp port>
                                       sends a well-formed join request whose checksum is wrong
                                       and prints what the host sent, as join
  lobby_peer.py enumerate-bad <udp port> <checksum|short|long> <count>
                                       sends <count> enumeration requests with a wrong checksum,
                                       a byte short or a byte long; prints nothing
"""
import selectors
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


def connect_request(player):
    data = bytearray(200)
    data[0:8] = bytes(range(0x40 + 8 * player, 0x48 + 8 * player))
    for index, char in enumerate("Joiner" + (str(player) if player else "")):
        data[24 + 2 * index] = ord(char)
    body = struct.pack("<I", GAME_ID) + bytes(data)
    return struct.pack("<HHI", 0xF000, len(body), byte_hash(body)) + body


def trickle(port, count, seconds, source):
    """Bounded: <count> sockets at most at once, for <seconds>, one byte each a second."""
    request = connect_request(0)
    peers = []
    closed = 0
    end = time.time() + seconds
    while time.time() < end:
        while len(peers) < count:
            try:
                sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                sock.bind((source, 0))
                sock.settimeout(1)
                sock.connect(("127.0.0.1", port))
                sock.setblocking(False)
                peers.append([sock, 0])
            except OSError:
                break
        for peer in list(peers):
            sock, sent = peer
            try:
                if sock.recv(4096, socket.MSG_PEEK) == b"":
                    raise ConnectionError
            except BlockingIOError:
                pass
            except OSError:
                sock.close()
                peers.remove(peer)
                closed += 1
                continue
            try:
                sock.send(request[sent % (len(request) - 1):sent % (len(request) - 1) + 1])
                peer[1] = sent + 1
            except OSError:
                sock.close()
                peers.remove(peer)
                closed += 1
        time.sleep(1)
    for sock, _ in peers:
        sock.close()
    print(closed)
    return 0


def keep(port, count, seconds, sources):
    """Keepers: each reads its refusal and stays; what the host closes is opened again at once."""
    request = sized_request(205)
    selector = selectors.DefaultSelector()
    opened = 0

    def open_one(source):
        nonlocal opened
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.bind((source, 0))
        sock.setblocking(False)
        try:
            sock.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        except OSError:
            sock.close()
            return False
        selector.register(sock, selectors.EVENT_WRITE, [source, False])
        opened += 1
        return True

    pending = [source for source in sources for _ in range(count)]
    end = time.time() + seconds
    while time.time() < end:
        # What could not be opened (the host's queue full) is tried again a little later.
        pending = [source for source in pending if not open_one(source)]
        for key, events in selector.select(timeout=0.005):
            sock, state = key.fileobj, key.data
            source, sent = state
            if not sent and events & selectors.EVENT_WRITE:
                if sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0:
                    selector.unregister(sock)
                    sock.close()
                    pending.append(source)
                    continue
                try:
                    sock.send(request)
                except OSError:
                    pass
                state[1] = True
                selector.modify(sock, selectors.EVENT_READ, state)
                continue
            try:
                data = sock.recv(4096)
            except BlockingIOError:
                continue
            except OSError:
                data = b""
            if not data:
                selector.unregister(sock)
                sock.close()
                pending.append(source)
    for key in list(selector.get_map().values()):
        key.fileobj.close()
    print(opened)
    return 0


def sized_request(size):
    body = (struct.pack("<I", GAME_ID) + bytes(max(size - 4, 0)))[:size]
    return struct.pack("<HHI", 0xF000, len(body), byte_hash(body)) + body


def join_lobby(port, seconds=3.0, player=0, frame=None):
    frame = frame or connect_request(player)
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
        if msg_id == 0xF002 and size == 4 and len(received) >= 12:
            ids.append("f002:%d" % struct.unpack_from("<I", received, 8))
        else:
            ids.append("%04x" % msg_id)
        received = received[8 + size:]
    print(" ".join(ids))
    sys.stdout.flush()
    time.sleep(3)
    return 0


def request_as(player_id):
    frame = bytearray(connect_request(0))
    body = frame[8:]
    # The console prints the ID as a number whose lowest byte is the identity's first.
    body[4:12] = int(player_id, 16).to_bytes(8, "little")
    return struct.pack("<HHI", 0xF000, len(body), byte_hash(bytes(body))) + bytes(body)


def join_early(port, seconds, player=0, stay=0.0, frame=None, source=None):
    sock = socket.create_connection(("127.0.0.1", port), timeout=2,
                                    source_address=(source, 0) if source else None)
    sock.sendall(frame or connect_request(player))
    sock.settimeout(0.2)
    received = b""
    end = time.time() + seconds
    closed = False
    while len(received) < 8 and time.time() < end:
        try:
            chunk = sock.recv(4096)
            if not chunk:
                closed = True
                break
            received += chunk
        except socket.timeout:
            pass
    while len(received) >= 8 and len(received) < 12 and not closed and time.time() < end:
        # A refusal's reason follows its header.
        try:
            chunk = sock.recv(4096)
            closed = not chunk
            received += chunk
        except socket.timeout:
            pass
    if len(received) < 8:
        print("none")
    else:
        msg_id, size = struct.unpack_from("<HH", received)
        if msg_id == 0xF002 and size == 4 and len(received) >= 12:
            print("f002:%d" % struct.unpack_from("<I", received, 8))
        else:
            print("%04x" % msg_id)
    sys.stdout.flush()
    end = time.time() + stay
    while not closed and time.time() < end:
        try:
            closed = not sock.recv(4096)
        except socket.timeout:
            pass
    sock.close()
    return 0


def flood(port, count, parallel):
    """Joiners one after another on <parallel> threads: each reads the host's answer and goes."""
    import threading
    refused, lock, left = [0], threading.Lock(), [count]

    def joiner(index):
        while True:
            with lock:
                if left[0] == 0:
                    return
                left[0] -= 1
            try:
                # A loaded server answers late: a joiner waits for its answer as a real one would.
                sock = socket.create_connection(("127.0.0.1", port), timeout=10)
                sock.sendall(connect_request(1 + index % 200))
                answer = sock.recv(12)
                sock.close()
            except OSError:
                continue
            if len(answer) >= 12 and struct.unpack_from("<H", answer)[0] == 0xF002:
                with lock:
                    refused[0] += 1

    threads = [threading.Thread(target=joiner, args=(i,)) for i in range(parallel)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    print(refused[0])
    return 0


def join_and_send(port, msg_id):
    frame = connect_request(0) + struct.pack("<HHI", msg_id, 0, byte_hash(b""))
    return join_lobby(port, 2.0, frame=frame)


def bad_checksum(port):
    frame = bytearray(connect_request(0))
    frame[4] ^= 0x5A
    return join_lobby(port, 2.0, frame=bytes(frame))


def enumerate_bad(port, kind, count):
    request = bytearray(enumeration_request())
    if kind == "checksum":
        request[2] ^= 0x5A
    elif kind == "short":
        request = request[:-1]
    else:
        request.append(0)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    for _ in range(count):
        sock.sendto(bytes(request), ("127.0.0.1", port))
        time.sleep(0.005)
    return 0


if __name__ == "__main__":
    command, port = sys.argv[1], int(sys.argv[2])
    if command == "enumerate":
        sys.exit(enumerate_host(port))
    if command == "request":
        sys.exit(join_lobby(port, 2.0, frame=sized_request(int(sys.argv[3]))))
    if command == "flood":
        sys.exit(flood(port, int(sys.argv[3]), int(sys.argv[4])))
    if command == "keep":
        sys.exit(keep(port, int(sys.argv[3]), float(sys.argv[4]), sys.argv[5:]))
    if command == "trickle":
        sys.exit(trickle(port, int(sys.argv[3]), float(sys.argv[4]), sys.argv[5]))
    if command == "request-early":
        sys.exit(join_early(port, float(sys.argv[4]), frame=sized_request(int(sys.argv[3]))))
    if command == "join-early":
        sys.exit(join_early(port, float(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else 0,
                            float(sys.argv[5]) if len(sys.argv) > 5 else 0.0))
    if command == "join-as":
        sys.exit(join_early(port, float(sys.argv[5]), frame=request_as(sys.argv[3]), source=sys.argv[4]))
    if command == "join-send":
        sys.exit(join_and_send(port, int(sys.argv[3], 16)))
    if command == "bad-checksum":
        sys.exit(bad_checksum(port))
    if command == "enumerate-bad":
        sys.exit(enumerate_bad(port, sys.argv[3], int(sys.argv[4])))
    extra = sys.argv[3:]
    sys.exit(join_lobby(port, float(extra[0]) if extra else 3.0, int(extra[1]) if len(extra) > 1 else 0))
