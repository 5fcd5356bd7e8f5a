#!/usr/bin/env python3
"""A lossy UDP relay between game clients and the server's game port, on 127.0.0.1.

It listens on a UDP port of its own (the kernel's choice unless --port is given) and prints
"relay port N" once it is bound; a client given that port as its game port reaches the server
through it. For each client address the relay opens a socket of its own towards the server,
so that the server sees one peer per client. Every datagram, either way, is dropped with
probability --loss; one that is kept is, with probability --reorder, held back until the next
datagram in the same direction has gone (or --hold-ms has passed), so that the two arrive
swapped. The choices come from one random sequence per direction, seeded by --seed, so a
seed loses the same datagrams each run as long as the peers send the same ones.

With --delay-ms MS every datagram that goes on is handed over MS milliseconds later, each way
(a long link), in the order it came. With --outage FILE:SECONDS the route goes down once FILE
exists: for SECONDS every datagram either way is dropped; the relay prints "route down" and
"route up" when it goes down and comes back. With --drop-up-id HEX every datagram from a client
whose transport id (its third u16) is HEX is dropped (repeatable): a quit whose close is lost.

With --log FILE every datagram is written there, one line each:
  <ms since start> <up|down> <serial> <id hex> <sent|dropped|held>
where "up" is client to server, and serial and id are the transport's first and third u16.

Usage: lossy_relay.py <server UDP port> [--loss P] [--reorder R] [--seed S] [--port N]
                      [--hold-ms MS] [--delay-ms MS] [--outage FILE:SECONDS] [--log FILE]
                      [--drop-up-id HEX]
It runs until it is ended (SIGTERM or SIGINT).
"""
import collections
import os
import argparse
import random
import selectors
import signal
import socket
import struct
import sys
import time

LOOPBACK = "127.0.0.1"


class Direction:
    """One way through the relay: its own random sequence and the datagram it holds back."""

    def __init__(self, name, seed, loss, reorder, hold_seconds, log):
        self.name = name
        # Each direction's choices depend only on the seed and that direction's datagrams.
        self.random = random.Random("%s:%s" % (seed, name))
        self.loss = loss
        self.reorder = reorder
        self.hold_seconds = hold_seconds
        self.log = log
        self.held = None  # (socket, address, datagram, time held)
        self.drop_ids = set()

    def note(self, datagram, action):
        if not self.log:
            return
        serial = struct.unpack_from("<H", datagram, 0)[0] if len(datagram) >= 2 else 0
        ident = struct.unpack_from("<H", datagram, 4)[0] if len(datagram) >= 6 else 0
        self.log.write("%d %s %d %04x %s\n" % (int((time.monotonic() - START) * 1000), self.name, serial, ident, action))

    def pass_on(self, sock, address, datagram):
        ident = struct.unpack_from("<H", datagram, 4)[0] if len(datagram) >= 6 else None
        if OUTAGE.down or ident in self.drop_ids:
            self.note(datagram, "dropped")
            return
        if self.random.random() < self.loss:
            self.note(datagram, "dropped")
            return
        if self.held is None and self.random.random() < self.reorder:
            self.held = (sock, address, datagram, time.monotonic())
            self.note(datagram, "held")
            return
        send(sock, address, datagram)
        self.note(datagram, "sent")
        self.release()

    def release(self):
        if self.held is not None:
            sock, address, datagram, _ = self.held
            self.held = None
            send(sock, address, datagram)
            self.note(datagram, "sent")

    def release_if_old(self):
        if self.held is not None and time.monotonic() - self.held[3] >= self.hold_seconds:
            self.release()


def send(sock, address, datagram):
    if DELAY.seconds > 0.0:
        DELAY.queue.append((time.monotonic() + DELAY.seconds, sock, address, datagram))
        return
    hand_over(sock, address, datagram)


def hand_over(sock, address, datagram):
    try:
        sock.sendto(datagram, address)
    except OSError:
        # A peer that is gone is as a lost datagram.
        pass


class Delay:
    """The datagrams on their way over a long link, oldest first (one delay keeps them in order)."""

    def __init__(self):
        self.seconds = 0.0
        self.queue = collections.deque()

    def release_due(self):
        now = time.monotonic()
        while self.queue and self.queue[0][0] <= now:
            _, sock, address, datagram = self.queue.popleft()
            hand_over(sock, address, datagram)

    def wait(self, longest):
        """How long the relay may wait for a datagram before the next one is due."""
        if not self.queue:
            return longest
        return max(0.0, min(longest, self.queue[0][0] - time.monotonic()))


class Outage:
    """A route that goes down once a file exists, for a while, and comes back."""

    def __init__(self):
        self.path = None
        self.seconds = 0.0
        self.down = False
        self.until = None
        self.done = False

    def update(self):
        if self.path is None or self.done:
            return
        if not self.down and os.path.exists(self.path):
            self.down = True
            self.until = time.monotonic() + self.seconds
            print("route down", flush=True)
        elif self.down and time.monotonic() >= self.until:
            self.down = False
            self.done = True
            print("route up", flush=True)


START = time.monotonic()
DELAY = Delay()
OUTAGE = Outage()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("server_port", type=int)
    parser.add_argument("--loss", type=float, default=0.0)
    parser.add_argument("--reorder", type=float, default=0.0)
    parser.add_argument("--seed", default="0")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--hold-ms", type=int, default=200)
    parser.add_argument("--delay-ms", type=int, default=0)
    parser.add_argument("--outage")
    parser.add_argument("--log")
    parser.add_argument("--drop-up-id", action="append", default=[])
    args = parser.parse_args()
    DELAY.seconds = args.delay_ms / 1000.0
    if args.outage:
        OUTAGE.path, seconds = args.outage.rsplit(":", 1)
        OUTAGE.seconds = float(seconds)
    log = open(args.log, "w", buffering=1) if args.log else None
    up = Direction("up", args.seed, args.loss, args.reorder, args.hold_ms / 1000.0, log)
    down = Direction("down", args.seed, args.loss, args.reorder, args.hold_ms / 1000.0, log)
    up.drop_ids = {int(ident, 16) for ident in args.drop_up_id}
    server = (LOOPBACK, args.server_port)

    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listener.bind((LOOPBACK, args.port))
    selector = selectors.DefaultSelector()
    selector.register(listener, selectors.EVENT_READ, None)
    # Per client address, the socket the relay talks to the server through; and back.
    towards_server = {}

    running = [True]

    def stop(*_):
        running[0] = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print("relay port %d" % listener.getsockname()[1], flush=True)

    while running[0]:
        for key, _ in selector.select(timeout=DELAY.wait(0.05)):
            sock = key.fileobj
            try:
                datagram, address = sock.recvfrom(65536)
            except OSError:
                continue
            if sock is listener:
                outward = towards_server.get(address)
                if outward is None:
                    outward = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                    outward.bind((LOOPBACK, 0))
                    towards_server[address] = outward
                    selector.register(outward, selectors.EVENT_READ, address)
                up.pass_on(outward, server, datagram)
            else:
                down.pass_on(listener, key.data, datagram)
        up.release_if_old()
        down.release_if_old()
        DELAY.release_due()
        OUTAGE.update()
    if log:
        log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
