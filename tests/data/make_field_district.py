#!/usr/bin/env python3
"""Writes tests/data/field-district.SIM, a small SIMA file laid out as surveying software in the
field writes it, for the tests that check the reading of such files:

- comma-separated fields padded to fixed widths (point number 5, name 20 bytes, X and Y 11 with
  3 decimals; C03 distance 9 and direction 8), every line ending in a comma, CR LF line ends;
- a G00 header with an ideographic space and a full-width digit, Z00 comments, a Z01 record;
- the file ends right after the last D99 record;
- A01 records with an empty height field; point names in half-width katakana (one byte each in
  Shift_JIS, so they fill the 20 bytes like ASCII), with an apostrophe, a full stop, lower case;
- D00 names padded to 10 bytes when short and unpadded when longer;
- a C03 record (distance and direction to the next boundary point) after every B01;
- parcels that share boundary points, walked back through them in falling number order;
- a keyhole: a parcel whose boundary goes out to an inner ring (a hole) along one edge, walks
  round the hole the other way and comes back along the same edge.

X is northing and Y easting; directions run from +X towards +Y. The script prints each parcel's
exact area (shoelace formula on the file's coordinates) for the tests.
Usage: tests/data/make_field_district.py [OUTPUT]
"""
import math
import pathlib
import sys
from fractions import Fraction

X0, Y0 = Fraction("-38215.000"), Fraction("61040.000")

# Number, name and offsets (metres, 3 decimals) from the district's origin.
POINTS = [
    (1, "TH1001", "0.000", "0.000"),
    (2, "TH1002", "40.215", "-0.480"),
    (3, "ｷﾀ-201", "40.650", "30.125"),
    (4, "ｷﾀ-202", "30.480", "30.040"),
    (5, "HK-12'", "20.335", "29.960"),
    (6, "k7", "10.190", "30.010"),
    (7, "K7", "0.120", "29.880"),
    (8, "KD-3-1.", "41.030", "70.255"),
    (9, "ｶﾞｹ-9", "0.305", "70.410"),
    (10, "P1", "60.870", "0.125"),
    (11, "P2", "61.240", "70.630"),
    (12, "TH1012K", "-59.880", "70.520"),
    (13, "ﾐﾅﾐ-13", "-60.125", "0.235"),
    (14, "IN-1", "-40.000", "20.000"),
    (15, "IN-2", "-40.000", "50.000"),
    (16, "IN-3", "-20.000", "50.000"),
    (17, "IN-4", "-20.000", "20.000"),
    (18, "BR-1'", "-60.010", "35.380"),
]

# Name (as stored, padding included) and boundary points in file order.
PARCELS = [
    ("東原第１  ", [1, 2, 3, 4, 5, 6, 7]),
    ("東原第２  ", [3, 8, 9, 7, 6, 5, 4]),
    ("北浦圃場整備", [2, 10, 11, 8, 3]),
    ("北浦南部圃場整備地区", [1, 7, 9, 12, 18, 13, 14, 15, 16, 17, 14, 13]),
]


def sjis_len(text):
    return len(text.encode("cp932"))


def coord(value):
    return f"{float(value):11.3f}"


def direction(dx, dy):
    """Direction angle from +X towards +Y as DDD.MMSS, rounded to the second."""
    seconds = round(math.degrees(math.atan2(dy, dx)) % 360 * 3600)
    seconds %= 360 * 3600
    return f"{seconds // 3600}.{seconds // 60 % 60:02d}{seconds % 60:02d}"


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                       pathlib.Path(__file__).with_name("field-district.SIM"))
    xy = {n: (X0 + Fraction(x), Y0 + Fraction(y)) for n, _, x, y in POINTS}
    names = {n: name for n, name, _, _ in POINTS}
    lines = ["G00,04,1.令和7年度　東原地区測量図　第２工区.onz,", "Z00, /* 座標データ */,", "Z01,2,",
             "A00,"]
    for n, name, _, _ in POINTS:
        x, y = xy[n]
        lines.append(f"A01,{n:5d},{name}{' ' * (20 - sjis_len(name))},{coord(x)},{coord(y)},,")
    lines += ["A99,", "Z00, /* 画地データ */,"]
    for k, (name, ring) in enumerate(PARCELS, start=1):
        lines.append(f"D00,{k:5d},{name},1,")
        for j, n in enumerate(ring):
            m = ring[(j + 1) % len(ring)]
            dx, dy = xy[m][0] - xy[n][0], xy[m][1] - xy[n][1]
            lines.append(f"B01,{n:5d},{names[n]}{' ' * (20 - sjis_len(names[n]))},")
            lines.append(f"C03,{math.hypot(dx, dy):9.3f},{direction(dx, dy):>8},")
        lines.append("D99,")
    out.write_bytes("".join(line + "\r\n" for line in lines).encode("cp932"))

    for k, (name, ring) in enumerate(PARCELS, start=1):
        twice = sum(xy[ring[j]][0] * xy[ring[(j + 1) % len(ring)]][1] -
                    xy[ring[(j + 1) % len(ring)]][0] * xy[ring[j]][1] for j in range(len(ring)))
        print(f"parcel {k} {name.strip()}: {len(ring)} vertices, area {float(abs(twice) / 2):.7f}")


if __name__ == "__main__":
    main()
