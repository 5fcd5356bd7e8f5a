"""Waits, as one process, until a growing log file holds what a script test waits for.

A test's shell polling a log with a pipe of tr, sed and grep re-reads and re-filters the whole file
each time, and forty tests do it side by side while their servers write megabytes; this reads
only what was appended since the last look.

  wait_text.py F|E <seconds> <file> <pattern> [count]
      Until <count> (default 1) lines of the file as the terminal shows it (bells and carriage
      returns end lines, colour codes go) hold <pattern>: fixed text (F) or an extended regular
      expression (E). The count is that of `grep -c`: lines, not occurrences.
  wait_text.py S <seconds> <file> <until>
      Until a line's last-but-one field is "sent" and its last field, a number, is <until> or more.

Exits 0 when found, 1 when the seconds (a bound on a hang) ran out first.
"""

import os
import re
import sys
import time

POLL_SECONDS = 0.1
READ_BYTES = 1 << 22
# Bells and carriage returns end a line on the terminal as a newline does.
LINE_ENDS = bytes.maketrans(b"\a\r", b"\n\n")
COLOUR_CODE = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")
FIELD_GAP = re.compile(rb"[ \t]+")
NUMBER_PREFIX = re.compile(rb"[ \t]*[-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?")


def line_matcher(mode, argument):
    if mode == "F":
        text = os.fsencode(argument)
        return lambda line: text in line
    if mode == "E":
        expression = re.compile(os.fsencode(argument))
        return lambda line: expression.search(line) is not None
    # As awk reads a number: its leading numeric part, else 0.
    until = float(argument)

    def reached(line):
        fields = FIELD_GAP.split(line.strip(b" \t"))
        if len(fields) < 2 or fields[-2] != b"sent":
            return False
        number = NUMBER_PREFIX.match(fields[-1])
        return (float(number.group(0)) if number else 0.0) >= until

    return reached


def main(argv):
    mode, seconds, path, argument = argv[1], float(argv[2]), argv[3], argv[4]
    wanted = int(argv[5]) if len(argv) > 5 and mode != "S" else 1
    matches = line_matcher(mode, argument)
    plain = mode != "S"
    deadline = time.monotonic() + seconds
    offset = 0      # bytes of the file read so far
    counted = 0     # matching lines among the complete lines read
    carry = b""     # the last line read, not yet ended
    while True:
        try:
            with open(path, "rb") as source:
                if os.fstat(source.fileno()).st_size < offset:
                    # Written anew: read it from its start.
                    offset, counted, carry = 0, 0, b""
                source.seek(offset)
                # A log of hundreds of megabytes is read a piece at a time, forty tests side by side.
                appended = source.read(READ_BYTES)
        except OSError:
            appended = b""
        offset += len(appended)
        data = carry + appended
        if plain:
            data = data.translate(LINE_ENDS)
        end = data.rfind(b"\n") + 1
        complete, carry = data[:end], data[end:]
        if complete:
            if plain:
                complete = COLOUR_CODE.sub(b"", complete)
            counted += sum(1 for line in complete.split(b"\n")[:-1] if matches(line))
        if len(appended) == READ_BYTES:
            if counted >= wanted:
                return 0
            continue
        # At the end of what was written, the line not yet ended is a line, as grep reads it.
        last = COLOUR_CODE.sub(b"", carry) if plain else carry
        if counted + (1 if carry and matches(last) else 0) >= wanted:
            return 0
        if time.monotonic() >= deadline:
            return 1
        time.sleep(POLL_SECONDS)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
