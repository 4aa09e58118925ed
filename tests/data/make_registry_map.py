#!/usr/bin/env python3
"""Writes the registry map fixtures of the tests (our own small district, laid out as the
registry's map XML files are):

- registry-map.xml: zone IX (公共座標9系), surveyed (測量); four 筆 in 甲二, 甲三 and a pseudo-parcel
  (地区外-1); one parcel with a courtyard (an interior ring); a boundary curve that two parcels
  share, each walking it its own way round; a hole made of one closed curve; a parcel whose
  curves give their positions inline (GM_Position.direct) instead of by reference; 筆界点 with
  names, 筆界線, 基準点 and two map sheets (図郭) at 1/500 naming their parcels.
- registry-map.zip: a zip holding a zip that holds registry-map.xml, as distributions nest them;
  registry-no-map.zip: a zip without any map.
- registry-survey.SIM: a survey (Shift_JIS, CR LF) of lots 1-1 (every corner within 0.20 m of
  the map), 1-2 (one corner 0.30 m off: beyond 甲二's 0.20 m), 2 (within 甲三's 0.45 m) and 9
  (not on the map).
- registry-map-local.xml: the same map in an arbitrary local system (任意座標系): every position
  turned by 150 degrees and moved to about (2000, 5000), to the millimetre.
  registry-survey-fit.SIM: a survey in zone IX of lots 1-1, 1-2 and 2 whose corners lie within
  4 mm of the map but for corner F of 1-2, 0.30 m off; fitted onto it, the local map is judged
  as the map in zone IX is.

Offsets are metres from the district's origin; the exact areas (shoelace on the coordinates)
are printed for the tests.
Usage: tests/data/make_registry_map.py [FOLDER]
"""
import io
import math
import pathlib
import sys
import zipfile
from fractions import Fraction

X0, Y0 = Fraction("-36120.000"), Fraction("-8240.000")

POINTS = {  # id: (north, east) offsets
    "A": ("0", "0"), "B": ("0", "20"), "C": ("20", "20"), "D": ("20", "0"),
    "E": ("0", "40"), "F": ("20", "40"), "I": ("0", "60"),
    "K": ("8", "8"), "L": ("8", "12"), "M": ("12", "12"), "N": ("12", "8"),
    "G": ("35", "20"), "H": ("35", "0"),
}
NAMES = {"A": "101", "B": "102", "C": "103", "D": "104", "E": "105", "F": "106", "I": "107",
         "K": "201", "L": "202", "M": "203", "N": "204"}
# Curves: by reference (point ids) or inline (positions, "direct").
CURVES = [
    ("C1", ["A", "B"], False), ("C2", ["B", "C"], False), ("C3", ["C", "D"], False),
    ("C4", ["D", "A"], False), ("C5", ["K", "L", "M", "N", "K"], False),
    ("C6", ["B", "E"], False), ("C7", ["E", "F"], False), ("C8", ["F", "C"], False),
    ("C9", ["D", "C", "G", "H"], True), ("C10", ["H", "D"], True),
    ("C11", ["E", "I"], False), ("C12", ["I", "F"], False),
]
SURFACES = [
    ("F1", ["C1", "C2", "C3", "C4"], [["C5"]]),
    ("F2", ["C6", "C7", "C8", "C2"], []),  # C2 walked from C to B
    ("F3", ["C9", "C10"], []),
    ("F4", ["C11", "C12", "C7"], []),      # C7 walked from F to E
]
PARCELS = [  # id, 地番, surface, 精度区分, 座標値種別
    ("H1", "1-1", "F1", "甲二", "測量成果"),
    ("H2", "1-2", "F2", "甲二", "測量成果"),
    ("H3", "2", "F3", "甲三", "測量成果"),
    ("H4", "地区外-1", "F4", "", "測量成果"),
]



def pos(pid):
    n, e = POINTS[pid]
    return X0 + Fraction(n), Y0 + Fraction(e)


def m(v):
    return "%.3f" % float(v)


# The arbitrary system of registry-map-local.xml: the district turned by LOCAL_TURN from north
# toward east about its origin and moved to LOCAL_ORIGIN.
LOCAL_TURN = math.radians(150)
LOCAL_ORIGIN = (Fraction(2000), Fraction(5000))


def place(n, e, local):
    if not local:
        return n, e
    dn, de = float(n - X0), float(e - Y0)
    c, s = math.cos(LOCAL_TURN), math.sin(LOCAL_TURN)
    return (LOCAL_ORIGIN[0] + Fraction(c * dn - s * de), LOCAL_ORIGIN[1] + Fraction(s * dn + c * de))


def xml(local=False):
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n',
           '<地図 xmlns="http://www.moj.go.jp/MINJI/tizuxml" '
           'xmlns:zmn="http://www.moj.go.jp/MINJI/tizuzumen">\n',
           '\t<version>ver1.0</version>\n\t<地図名>試験（数値）</地図名>\n',
           '\t<市区町村コード>99999</市区町村コード>\n\t<市区町村名>試験市</市区町村名>\n',
           '\t<座標系>%s</座標系>\n\t<測地系判別>測量</測地系判別>\n\t<空間属性>\n'
           % ("任意座標系" if local else "公共座標9系")]
    for pid in POINTS:
        if pid in ("G", "H"):
            continue  # only inline in C9 and C10
        n, e = place(*pos(pid), local)
        out.append('\t\t<zmn:GM_Point id="P%s">\n\t\t\t<zmn:GM_Point.position>\n'
                   '\t\t\t\t<zmn:DirectPosition>\n\t\t\t\t\t<zmn:X>%s</zmn:X>\n'
                   '\t\t\t\t\t<zmn:Y>%s</zmn:Y>\n\t\t\t\t</zmn:DirectPosition>\n'
                   '\t\t\t</zmn:GM_Point.position>\n\t\t</zmn:GM_Point>\n' % (pid, m(n), m(e)))
    for cid, pts, direct in CURVES:
        out.append('\t\t<zmn:GM_Curve id="%s">\n\t\t\t<zmn:GM_OrientablePrimitive.orientation>+'
                   '</zmn:GM_OrientablePrimitive.orientation>\n\t\t\t<zmn:GM_Curve.segment>\n'
                   '\t\t\t\t<zmn:GM_LineString>\n\t\t\t\t\t<zmn:GM_LineString.controlPoint>\n' % cid)
        for p in pts:
            if direct:
                n, e = place(*pos(p), local)
                out.append('\t\t\t\t\t\t<zmn:GM_PointArray.column><zmn:GM_Position.direct>'
                           '<zmn:X>%s</zmn:X><zmn:Y>%s</zmn:Y></zmn:GM_Position.direct>'
                           '</zmn:GM_PointArray.column>\n' % (m(n), m(e)))
            else:
                out.append('\t\t\t\t\t\t<zmn:GM_PointArray.column><zmn:GM_Position.indirect>'
                           '<zmn:GM_PointRef.point idref="P%s"/></zmn:GM_Position.indirect>'
                           '</zmn:GM_PointArray.column>\n' % p)
        out.append('\t\t\t\t\t</zmn:GM_LineString.controlPoint>\n\t\t\t\t</zmn:GM_LineString>\n'
                   '\t\t\t</zmn:GM_Curve.segment>\n\t\t</zmn:GM_Curve>\n')
    for sid, ext, holes in SURFACES:
        out.append('\t\t<zmn:GM_Surface id="%s">\n\t\t\t<zmn:GM_Surface.patch><zmn:GM_Polygon>'
                   '<zmn:GM_Polygon.boundary><zmn:GM_SurfaceBoundary>\n' % sid)
        for tag, rings in (("exterior", [ext]), ("interior", holes)):
            for ring in rings:
                out.append('\t\t\t\t<zmn:GM_SurfaceBoundary.%s><zmn:GM_Ring>\n' % tag)
                for c in ring:
                    out.append('\t\t\t\t\t<zmn:GM_CompositeCurve.generator idref="%s"/>\n' % c)
                out.append('\t\t\t\t</zmn:GM_Ring></zmn:GM_SurfaceBoundary.%s>\n' % tag)
        out.append('\t\t\t</zmn:GM_SurfaceBoundary></zmn:GM_Polygon.boundary></zmn:GM_Polygon>'
                   '</zmn:GM_Surface.patch>\n\t\t</zmn:GM_Surface>\n')
    out.append('\t</空間属性>\n\t<主題属性>\n')
    for hid, lot, sid, cls, kind in PARCELS:
        out.append('\t\t<筆 id="%s">\n\t\t\t<大字コード>001</大字コード>\n\t\t\t<丁目コード>000</丁目コード>\n'
                   '\t\t\t<小字コード>0000</小字コード>\n\t\t\t<予備コード>00</予備コード>\n'
                   '\t\t\t<大字名>試験町</大字名>\n\t\t\t<地番>%s</地番>\n\t\t\t<形状 idref="%s"/>\n'
                   % (hid, lot, sid))
        if cls:
            out.append('\t\t\t<精度区分>%s</精度区分>\n' % cls)
        out.append('\t\t\t<座標値種別>%s</座標値種別>\n\t\t</筆>\n' % kind)
    for pid, name in NAMES.items():
        out.append('\t\t<筆界点>\n\t\t\t<点番名>%s</点番名>\n\t\t\t<形状 idref="P%s"/>\n\t\t</筆界点>\n'
                   % (name, pid))
    for cid, _, _ in CURVES:
        out.append('\t\t<筆界線>\n\t\t\t<形状 idref="%s"/>\n\t\t\t<線種別>筆界線</線種別>\n\t\t</筆界線>\n'
                   % cid)
    out.append('\t\t<基準点>\n\t\t\t<名称>T-1</名称>\n\t\t\t<形状 idref="PI"/>\n'
               '\t\t\t<基準点種別>地籍図根多角点</基準点種別>\n\t\t\t<埋標区分>埋標</埋標区分>\n\t\t</基準点>\n')
    out.append('\t</主題属性>\n')
    for num, (n0, e0), refs in (("S1", ("-5", "-5"), ["H1", "H3"]), ("S2", ("-5", "30"), ["H2", "H4"])):
        n0, e0 = X0 + Fraction(n0), Y0 + Fraction(e0)
        corners = [("左下座標", n0, e0), ("左上座標", n0 + 50, e0), ("右下座標", n0, e0 + 35),
                   ("右上座標", n0 + 50, e0 + 35)]
        out.append('\t<図郭>\n\t\t<地図番号>%s</地図番号>\n\t\t<縮尺分母>500</縮尺分母>\n'
                   '\t\t<方位不明フラグ>false</方位不明フラグ>\n' % num)
        for tag, n, e in corners:
            n, e = place(n, e, local)
            out.append('\t\t<%s>\n\t\t\t<zmn:X>%s</zmn:X>\n\t\t\t<zmn:Y>%s</zmn:Y>\n\t\t</%s>\n'
                       % (tag, m(n), m(e), tag))
        out.append('\t\t<地図種類>地籍図</地図種類>\n\t\t<地図作成年月日>\n\t\t\t<年>2020</年>\n'
                   '\t\t\t<月>3</月>\n\t\t</地図作成年月日>\n')
        for r in refs:
            out.append('\t\t<筆参照 idref="%s"/>\n' % r)
        out.append('\t</図郭>\n')
    out.append('</地図>\n')
    return "".join(out)


def shoelace(pts):
    s = Fraction(0)
    for i in range(len(pts)):
        (n1, e1), (n2, e2) = pts[i], pts[(i + 1) % len(pts)]
        s += e1 * n2 - e2 * n1
    return abs(s) / 2


# The survey: (lot, corners with their shifts in metres).
SURVEY = [
    ("1-1", [("A", "0.050", "-0.030"), ("B", "-0.040", "0.100"), ("C", "0.120", "0.080"),
             ("D", "0.000", "0.150")]),
    ("1-2", [("B", "-0.040", "0.100"), ("E", "0.000", "0.000"), ("F", "0.300", "0.000"),
             ("C", "0.120", "0.080")]),
    ("2", [("D", "0.000", "0.150"), ("C", "0.120", "0.080"), ("G", "-0.100", "0.100"),
           ("H", "0.000", "0.000")]),
    ("9", [("X1", "0", "0"), ("X2", "0", "0"), ("X3", "0", "0")]),
]
EXTRA = {"X1": ("40", "0"), "X2": ("40", "20"), "X3": ("50", "10")}


def survey():
    numbers, coords = {}, {}
    for _, corners in SURVEY:
        for pid, dn, de in corners:
            if pid in numbers:
                continue
            numbers[pid] = len(numbers) + 1
            base = POINTS.get(pid) or EXTRA[pid]
            coords[pid] = (X0 + Fraction(base[0]) + Fraction(dn), Y0 + Fraction(base[1]) + Fraction(de))
    lines = ["G00,01,試験測量,", "A00,"]
    for pid, no in numbers.items():
        n, e = coords[pid]
        lines.append("A01,%d,S%s,%s,%s,," % (no, pid, m(n), m(e)))
    lines.append("A99,")
    for k, (lot, corners) in enumerate(SURVEY, 1):
        lines.append("D00,%d,%s,1," % (k, lot))
        for pid, _, _ in corners:
            lines.append("B01,%d,S%s," % (numbers[pid], pid))
        lines.append("D99,")
    return ("\r\n".join(lines) + "\r\n").encode("cp932"), coords


# The survey fitted onto the local map: every corner of lots 1-1, 1-2 and 2 within 4 mm of the
# map, but F, 0.30 m off.
FIT_SURVEY = [("1-1", ["A", "B", "C", "D"]), ("1-2", ["B", "E", "F", "C"]), ("2", ["D", "C", "G", "H"])]
FIT_SHIFTS = {"A": ("0.002", "-0.001"), "B": ("-0.003", "0.002"), "C": ("0.001", "0.003"),
              "D": ("-0.002", "-0.002"), "E": ("0.004", "0.000"), "F": ("0.300", "0.000"),
              "G": ("0.000", "0.002"), "H": ("-0.001", "0.000")}


def fit_survey():
    numbers = {}
    lines = ["G00,01,合わせ込み試験,", "A00,"]
    for _, corners in FIT_SURVEY:
        for pid in corners:
            if pid in numbers:
                continue
            numbers[pid] = len(numbers) + 1
            n, e = pos(pid)
            dn, de = FIT_SHIFTS[pid]
            lines.append("A01,%d,T%s,%s,%s,," % (numbers[pid], pid, m(n + Fraction(dn)), m(e + Fraction(de))))
    lines.append("A99,")
    for k, (lot, corners) in enumerate(FIT_SURVEY, 1):
        lines.append("D00,%d,%s,1," % (k, lot))
        for pid in corners:
            lines.append("B01,%d,T%s," % (numbers[pid], pid))
        lines.append("D99,")
    return ("\r\n".join(lines) + "\r\n").encode("cp932")


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent)
    text = xml().encode("utf-8")
    (folder / "registry-map.xml").write_bytes(text)
    inner = io.BytesIO()
    with zipfile.ZipFile(inner, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("99999-0001.xml", (2020, 1, 1, 0, 0, 0)), text)
    outer = io.BytesIO()
    with zipfile.ZipFile(outer, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("README.txt", (2020, 1, 1, 0, 0, 0)), "test\n")
        z.writestr(zipfile.ZipInfo("99999/99999-0001.zip", (2020, 1, 1, 0, 0, 0)), inner.getvalue())
    (folder / "registry-map.zip").write_bytes(outer.getvalue())
    empty = io.BytesIO()
    with zipfile.ZipFile(empty, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("README.txt", (2020, 1, 1, 0, 0, 0)), "no map here\n")
    (folder / "registry-no-map.zip").write_bytes(empty.getvalue())
    (folder / "registry-map-local.xml").write_bytes(xml(local=True).encode("utf-8"))
    (folder / "registry-survey-fit.SIM").write_bytes(fit_survey())
    sima, coords = survey()
    (folder / "registry-survey.SIM").write_bytes(sima)
    for hid, lot, sid, _, _ in PARCELS:
        ext, holes = next((e, h) for s, e, h in SURFACES if s == sid)
        curves = {c: p for c, p, _ in CURVES}
        def ring(cs):
            pts = []
            for c in cs:
                seq = curves[c]
                if pts and pts[-1] != seq[0]:
                    seq = list(reversed(seq))
                if not pts and len(cs) > 1 and seq[-1] not in curves[cs[1]]:
                    seq = list(reversed(seq))
                pts += seq if not pts else seq[1:]
            return [pos(p) for p in pts[:-1]]
        area = shoelace(ring(ext)) - sum(shoelace(ring(h)) for h in holes)
        print("map %s %s area %.6f" % (hid, lot, area))
    for lot, corners in SURVEY:
        print("survey %s area %.6f" % (lot, shoelace([coords[p] for p, _, _ in corners])))


if __name__ == "__main__":
    main()
