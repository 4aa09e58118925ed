#!/usr/bin/env python3
"""A SIMA file with one lot of many corners for the division benchmark: a lot of about 7,800 m²
whose boundary waves a little (so that it is not convex), corners at whole millimetres, and a
neighbour that shares its southern run of corners.

  gen_division_lot.py CORNERS OUT.SIM
"""
import math
import sys


def main():
    corners = int(sys.argv[1])
    out = sys.argv[2]
    pts = []
    for i in range(corners):
        a = 2 * math.pi * i / corners
        r = 50 + 1.5 * math.sin(9 * a)
        pts.append((round(-30000 + r * math.cos(a), 3), round(20000 + r * math.sin(a), 3)))
    lines = ["G00,01,division bench,", "A00,"]
    for i, (x, y) in enumerate(pts, 1):
        lines.append(f"A01,{i},B{i},{x:.3f},{y:.3f},0.000,")
    # The neighbour: the run of corners south of the centre and a point further south.
    south = corners + 1
    lines.append(f"A01,{south},S1,{-30000 - 80:.3f},{20000:.3f},0.000,")
    lines.append("A99,")
    lines.append("D00,1,500,1,")
    lines += [f"B01,{i},B{i}," for i in range(1, corners + 1)]
    lines.append("D99,")
    lines.append("D00,2,501,1,")
    run = [i for i in range(1, corners + 1) if 0.4 * corners <= i - 1 <= 0.6 * corners]
    lines += [f"B01,{i},B{i}," for i in reversed(run)]
    lines.append(f"B01,{south},S1,")
    lines.append("D99,")
    with open(out, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp932"))


if __name__ == "__main__":
    main()
