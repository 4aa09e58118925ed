#!/usr/bin/env python3
"""Registry maps (地図XML) whose shapes make the reader and its commands work hard, for the
benchmarks:

  holes     one parcel with --holes courtyards (each a closed curve of four corners) in a grid
            inside its exterior: the map export walks every courtyard into one boundary;
  ring      one parcel whose exterior is a single curve of --points corners on a circle (the
            positions inline), and with --survey PATH a SIMA survey (Shift_JIS, CR LF) of the
            same lot with --survey-points corners on a circle 0.05 m wider: map-compare finds,
            for each survey corner, the nearest corner of the map parcel.

The same options always give the same bytes.

Examples:
  gen_hard_maps.py holes --holes 5000 --out holes.xml
  gen_hard_maps.py ring --points 1000000 --out ring.xml --survey ring.SIM --survey-points 10000
"""

import argparse
import math

HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n'
        '<地図 xmlns="http://www.moj.go.jp/MINJI/tizuxml" '
        'xmlns:zmn="http://www.moj.go.jp/MINJI/tizuzumen">\n'
        '<version>ver1.0</version><地図名>試験</地図名><市区町村コード>99999</市区町村コード>'
        '<市区町村名>試験市</市区町村名><座標系>公共座標9系</座標系><測地系判別>測量</測地系判別>\n'
        '<空間属性>\n')
X0, Y0 = -36000.0, -8000.0


def point(pid, x, y):
    return ('<zmn:GM_Point id="%s"><zmn:GM_Point.position><zmn:DirectPosition>'
            '<zmn:X>%.3f</zmn:X><zmn:Y>%.3f</zmn:Y></zmn:DirectPosition>'
            '</zmn:GM_Point.position></zmn:GM_Point>\n' % (pid, x, y))


def curve_refs(cid, pids):
    cols = "".join('<zmn:GM_PointArray.column><zmn:GM_Position.indirect>'
                   '<zmn:GM_PointRef.point idref="%s"/></zmn:GM_Position.indirect>'
                   '</zmn:GM_PointArray.column>' % p for p in pids)
    return ('<zmn:GM_Curve id="%s"><zmn:GM_Curve.segment><zmn:GM_LineString>'
            '<zmn:GM_LineString.controlPoint>%s</zmn:GM_LineString.controlPoint>'
            '</zmn:GM_LineString></zmn:GM_Curve.segment></zmn:GM_Curve>\n' % (cid, cols))


def ring(curves):
    return "<zmn:GM_Ring>%s</zmn:GM_Ring>" % "".join(
        '<zmn:GM_CompositeCurve.generator idref="%s"/>' % c for c in curves)


def tail(surface_xml):
    return (surface_xml + '</空間属性>\n<主題属性>\n<筆 id="H1"><大字名>試験町</大字名><地番>1</地番>'
            '<精度区分>甲二</精度区分><座標値種別>測量成果</座標値種別><形状 idref="F1"/></筆>\n'
            '</主題属性>\n</地図>\n')


def holes(n, out):
    side = math.ceil(math.sqrt(n))
    size = 10.0 * side + 10
    parts = [HEAD]
    corners = [(0, 0), (0, size), (size, size), (size, 0)]
    for i, (dx, dy) in enumerate(corners):
        parts.append(point("PE%d" % i, X0 + dx, Y0 + dy))
    parts.append(curve_refs("CE", ["PE0", "PE1", "PE2", "PE3", "PE0"]))
    for h in range(n):
        bx = X0 + 10.0 * (h // side) + 5
        by = Y0 + 10.0 * (h % side) + 5
        ids = []
        for k, (dx, dy) in enumerate([(0, 0), (0, 4), (4, 4), (4, 0)]):
            ids.append("P%d_%d" % (h, k))
            parts.append(point(ids[-1], bx + dx, by + dy))
        parts.append(curve_refs("C%d" % h, ids + ids[:1]))
    surface = ['<zmn:GM_Surface id="F1"><zmn:GM_Surface.patch><zmn:GM_Polygon>'
               '<zmn:GM_Polygon.boundary><zmn:GM_SurfaceBoundary>'
               '<zmn:GM_SurfaceBoundary.exterior>', ring(["CE"]),
               '</zmn:GM_SurfaceBoundary.exterior>']
    for h in range(n):
        surface += ['<zmn:GM_SurfaceBoundary.interior>', ring(["C%d" % h]),
                    '</zmn:GM_SurfaceBoundary.interior>\n']
    surface.append('</zmn:GM_SurfaceBoundary></zmn:GM_Polygon.boundary></zmn:GM_Polygon>'
                   '</zmn:GM_Surface.patch></zmn:GM_Surface>\n')
    parts.append(tail("".join(surface)))
    with open(out, "w", encoding="utf-8") as f:
        f.write("".join(parts))


def circle(n, radius):
    return [(X0 + radius * math.cos(2 * math.pi * k / n), Y0 + radius * math.sin(2 * math.pi * k / n))
            for k in range(n)]


def ring_map(n, out, survey, survey_points):
    radius = 500.0
    with open(out, "w", encoding="utf-8") as f:
        f.write(HEAD)
        f.write('<zmn:GM_Curve id="C1"><zmn:GM_Curve.segment><zmn:GM_LineString>'
                '<zmn:GM_LineString.controlPoint>')
        pts = circle(n, radius)
        for x, y in pts + pts[:1]:
            f.write('<zmn:GM_PointArray.column><zmn:GM_Position.direct><zmn:X>%.3f</zmn:X>'
                    '<zmn:Y>%.3f</zmn:Y></zmn:GM_Position.direct></zmn:GM_PointArray.column>\n'
                    % (x, y))
        f.write('</zmn:GM_LineString.controlPoint></zmn:GM_LineString></zmn:GM_Curve.segment>'
                '</zmn:GM_Curve>\n')
        f.write(tail('<zmn:GM_Surface id="F1"><zmn:GM_Surface.patch><zmn:GM_Polygon>'
                     '<zmn:GM_Polygon.boundary><zmn:GM_SurfaceBoundary>'
                     '<zmn:GM_SurfaceBoundary.exterior>' + ring(["C1"]) +
                     '</zmn:GM_SurfaceBoundary.exterior></zmn:GM_SurfaceBoundary>'
                     '</zmn:GM_Polygon.boundary></zmn:GM_Polygon></zmn:GM_Surface.patch>'
                     '</zmn:GM_Surface>\n'))
    if survey:
        lines = ["A00,"]
        spts = circle(survey_points, radius + 0.05)
        for k, (x, y) in enumerate(spts, 1):
            lines.append("A01,%d,%d,%.3f,%.3f,," % (k, k, x, y))
        lines += ["A99,", "D00,1,1,1,"]
        lines += ["B01,%d,%d," % (k, k) for k in range(1, survey_points + 1)]
        lines.append("D99,")
        with open(survey, "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp932"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kind", choices=["holes", "ring"])
    parser.add_argument("--holes", type=int, default=5000)
    parser.add_argument("--points", type=int, default=1000000)
    parser.add_argument("--survey")
    parser.add_argument("--survey-points", type=int, default=10000)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    if args.kind == "holes":
        holes(args.holes, args.out)
    else:
        ring_map(args.points, args.out, args.survey, args.survey_points)


if __name__ == "__main__":
    main()
