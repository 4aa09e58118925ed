#!/usr/bin/env python3
"""Survey files of shapes that make geometry checks work hard, for the benchmarks.

  star N      one parcel whose boundary of N points (odd) is a star that crosses itself at
              nearly every pair of edges: N (N - 3) / 2 crossings
  strips N    N thin lots (0.2 m by 200 m), half running north and half east, woven so that
              each crosses every lot of the other direction, and neighbours 0.05 m apart
  circles N M N overlapping round lots of M points each, their centres within 20 m

Coordinates are plane rectangular (X northing, Y easting, metres, three decimals) near
X = -40,000, Y = 20,000. The file is Shift_JIS (ASCII only) with CR LF line ends.
"""
import math
import sys

X0 = -40000.0
Y0 = 20000.0


def write(out, points, lots):
    lines = ["G00,01,check shapes,", "A00,"]
    for n, (x, y) in enumerate(points, start=1):
        lines.append(f"A01,{n},P{n},{X0 + x:.3f},{Y0 + y:.3f},")
    lines.append("A99,")
    for regno, (name, ring) in enumerate(lots, start=1):
        lines.append(f"D00,{regno},{name},1,")
        lines.extend(f"B01,{n},P{n}," for n in ring)
        lines.append("D99,")
    with open(out, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def star(n):
    step = (n - 1) // 2
    points = []
    for i in range(n):
        a = 2 * math.pi * ((i * step) % n) / n
        points.append((50 * math.cos(a), 50 * math.sin(a)))
    return points, [("1", list(range(1, n + 1)))]


def strips(n):
    points, lots = [], []
    half = n // 2
    for direction in range(2):
        for i in range(half if direction == 0 else n - half):
            lo, hi = i * 0.25, i * 0.25 + 0.2
            if direction == 0:  # running north
                corners = [(0, lo), (200, lo), (200, hi), (0, hi)]
            else:  # running east
                corners = [(lo - 10, -10), (lo - 10, 190), (hi - 10, 190), (hi - 10, -10)]
            first = len(points) + 1
            points.extend(corners)
            lots.append((f"{direction + 1}-{i + 1}", list(range(first, first + 4))))
    return points, lots


def circles(n, m):
    points, lots = [], []
    for c in range(n):
        cx = 20 * ((c * 37) % n) / n
        cy = 20 * ((c * 61) % n) / n
        first = len(points) + 1
        for i in range(m):
            a = 2 * math.pi * i / m
            points.append((cx + 50 * math.cos(a), cy + 50 * math.sin(a)))
        lots.append((str(c + 1), list(range(first, first + m))))
    return points, lots


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__ + "\nusage: gen_check_shapes.py star N | strips N | circles N M  OUT")
    kind, args, out = sys.argv[1], [int(a) for a in sys.argv[2:-1]], sys.argv[-1]
    shapes = {"star": star, "strips": strips, "circles": circles}
    if kind not in shapes:
        sys.exit(f"unknown shape {kind}")
    write(out, *shapes[kind](*args))


if __name__ == "__main__":
    main()
