#!/usr/bin/env python3
"""Writes a day's record as fp0panel writes one (--record), for the README's picture of an opened
record and for trying the trend window's "Open record...":
    scripts/dayrecord.py OUT.csv [ROWS]
ROWS cycles (260,000 unless told: a day at three a second) ending now, 333 ms apart, watching
DT100-DT103 and DT300:d32: a level, a slow wave, a small step, a counter and a large total, so that
the magnitudes differ."""
import datetime
import math
import sys

CYCLE_MS = 333


def stamp(ms):
    t = datetime.datetime.fromtimestamp(ms / 1000).astimezone()
    text = t.strftime("%Y-%m-%dT%H:%M:%S.") + "%03d" % (ms % 1000)
    offset = int(t.utcoffset().total_seconds()) // 60
    sign = "-" if offset < 0 else "+"
    return text + "%s%02d:%02d" % (sign, abs(offset) // 60, abs(offset) % 60)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: dayrecord.py OUT.csv [ROWS]")
    rows = int(sys.argv[2]) if len(sys.argv) == 3 else 260_000
    contacts = ["X%X" % i for i in range(16)] + ["Y%X" % i for i in range(16)] + ["R%d" % i for i in range(8)]
    header = ["time", "mode", "DT0", "DT1", "DT2", "DT3", "DT4"] + contacts
    header += ["DT100", "DT101", "DT102", "DT103", "DT300"]
    end = int(datetime.datetime.now().timestamp() * 1000)
    start = end - rows * CYCLE_MS
    with open(sys.argv[1], "w", newline="") as out:
        out.write(",".join(header) + "\r\n")
        for i in range(rows):
            ms = start + i * CYCLE_MS
            hours = i * CYCLE_MS / 3_600_000
            level = round(220 + 30 * math.sin(2 * math.pi * hours / 24) + 2 * math.sin(2 * math.pi * hours))
            wave = round(800 * math.sin(2 * math.pi * hours / 3))
            step = (i // 9000) % 4
            counter = i % 30000
            total = 1_500_000 + i * 7
            bits = [(i >> (k % 5)) & 1 if k < 4 else 0 for k in range(40)]
            cells = [stamp(ms), "RUN", "0", "0", "0", "0", "0"]
            cells += [str(b) for b in bits]
            cells += [str(level), str(wave), str(step), str(counter), str(total)]
            out.write(",".join(cells) + "\r\n")


if __name__ == "__main__":
    main()
