#!/usr/bin/env python3
"""Registry map files (地図XML) of any size, for the benchmarks, and a survey of part of them.

A generated map is one data set in the layout of the published files: the header, then under
空間属性 one GM_Point per corner, one GM_Curve per parcel edge (two point references, the way
the published files give every parcel its own edges) and one GM_Surface per parcel; under
主題属性 the 筆 records, a 筆界点 per corner, a 筆界線 per edge, a few 基準点 and the map sheets
(図郭). The district is a grid of blocks of lots whose corners are shared with the neighbours
and moved a little, so that no two lots are alike; every 50th lot has a courtyard (a hole),
every 200th is a pseudo-parcel (地区外-…).

--survey PATH also writes a SIMA survey file (Shift_JIS, CR LF) of --survey-parcels lots of
the map, their corners moved by up to --offset metres, each named by its 地番: what a surveyor
lays over the map.

The same options always give the same bytes.

Examples:
  gen_regmap.py --parcels 1000 --out small.xml
  gen_regmap.py --megabytes 100 --out big.xml --survey big.SIM --survey-parcels 1000
"""

import argparse
import random
import sys

NS = ('xmlns="http://www.moj.go.jp/MINJI/tizuxml" '
      'xmlns:zmn="http://www.moj.go.jp/MINJI/tizuzumen" '
      'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
      'xsi:schemaLocation="http://www.moj.go.jp/MINJI/tizuxml tizuxml.xsd"')
LOT_W = 20000   # lot width (east), mm
LOT_D = 30000   # lot depth (north), mm
BYTES_PER_LOT = 4900  # about what one lot takes in the file, for --megabytes


def metres(mm):
    sign = "-" if mm < 0 else ""
    mm = abs(mm)
    return "%s%d.%03d" % (sign, mm // 1000, mm % 1000)


class Writer:
    def __init__(self, out):
        self.out = out
        self.buf = []

    def w(self, text):
        self.buf.append(text)
        if len(self.buf) > 4096:
            self.flush()

    def flush(self):
        self.out.write("".join(self.buf))
        self.buf = []


def point_xml(pid, x, y):
    return ('\t\t<zmn:GM_Point id="%s">\n\t\t\t<zmn:GM_Point.position>\n'
            '\t\t\t\t<zmn:DirectPosition>\n\t\t\t\t\t<zmn:X>%s</zmn:X>\n'
            '\t\t\t\t\t<zmn:Y>%s</zmn:Y>\n\t\t\t\t</zmn:DirectPosition>\n'
            '\t\t\t</zmn:GM_Point.position>\n\t\t</zmn:GM_Point>\n') % (pid, metres(x), metres(y))


def curve_xml(cid, refs):
    cols = "".join('\t\t\t\t\t\t<zmn:GM_PointArray.column>\n'
                   '\t\t\t\t\t\t\t<zmn:GM_Position.indirect>\n'
                   '\t\t\t\t\t\t\t\t<zmn:GM_PointRef.point idref="%s"/>\n'
                   '\t\t\t\t\t\t\t</zmn:GM_Position.indirect>\n'
                   '\t\t\t\t\t\t</zmn:GM_PointArray.column>\n' % r for r in refs)
    return ('\t\t<zmn:GM_Curve id="%s">\n'
            '\t\t\t<zmn:GM_OrientablePrimitive.orientation>+</zmn:GM_OrientablePrimitive.orientation>\n'
            '\t\t\t<zmn:GM_OrientablePrimitive.primitive idref="%s"/>\n'
            '\t\t\t<zmn:GM_Curve.segment>\n\t\t\t\t<zmn:GM_LineString>\n'
            '\t\t\t\t\t<zmn:GM_LineString.controlPoint>\n%s'
            '\t\t\t\t\t</zmn:GM_LineString.controlPoint>\n\t\t\t\t</zmn:GM_LineString>\n'
            '\t\t\t</zmn:GM_Curve.segment>\n\t\t</zmn:GM_Curve>\n') % (cid, cid, cols)


def ring_xml(tag, curve_ids):
    gens = "".join('\t\t\t\t\t\t\t\t\t<zmn:GM_CompositeCurve.generator idref="%s"/>\n' % c
                   for c in curve_ids)
    return ('\t\t\t\t\t\t<zmn:GM_SurfaceBoundary.%s>\n\t\t\t\t\t\t\t<zmn:GM_Ring>\n%s'
            '\t\t\t\t\t\t\t</zmn:GM_Ring>\n\t\t\t\t\t\t</zmn:GM_SurfaceBoundary.%s>\n') % (
                tag, gens, tag)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--parcels", type=int, help="number of lots")
    ap.add_argument("--megabytes", type=float, help="size of the map file instead of --parcels")
    ap.add_argument("--zone", type=int, default=9, help="公共座標N系 (0: 任意座標系)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--out", required=True, help="the map file")
    ap.add_argument("--survey", help="also write a SIMA survey of part of the map")
    ap.add_argument("--survey-parcels", type=int, default=1000)
    ap.add_argument("--offset", type=float, default=0.10, help="largest shift of a surveyed corner, m")
    args = ap.parse_args()
    if args.parcels is None and args.megabytes is None:
        ap.error("give --parcels or --megabytes")
    lots = args.parcels or max(1, int(args.megabytes * 1e6 / BYTES_PER_LOT))
    rnd = random.Random(args.seed)

    cols = max(1, int(lots ** 0.5 * 1.5))
    rows = (lots + cols - 1) // cols
    x0, y0 = -40000000, -20000000  # south-west corner of the district, mm from the origin
    # Corner (i, j): row line i (south to north), column line j (west to east).
    corner = {}
    for i in range(rows + 1):
        for j in range(cols + 1):
            corner[(i, j)] = (x0 + i * LOT_D + rnd.randint(-800, 800),
                              y0 + j * LOT_W + rnd.randint(-800, 800))

    out = open(args.out, "w", encoding="utf-8", newline="\n")
    wr = Writer(out)
    system = "任意座標系" if args.zone == 0 else "公共座標%d系" % args.zone
    wr.w('<?xml version="1.0" encoding="UTF-8"?>\n<地図 %s>\n\t<version>ver1.0</version>\n' % NS)
    wr.w('\t<地図名>試験区（数値）</地図名>\n\t<市区町村コード>99999</市区町村コード>\n'
         '\t<市区町村名>試験市</市区町村名>\n\t<座標系>%s</座標系>\n'
         '\t<測地系判別>測量</測地系判別>\n\t<空間属性>\n' % system)

    point_id = {}
    def pid(key):
        return point_id[key]
    n = 0
    for key in sorted(corner):
        n += 1
        point_id[key] = "P%09d" % n
        wr.w(point_xml(point_id[key], *corner[key]))
    # Courtyards: four points of their own inside the lot.
    holes = {}
    for k in range(lots):
        if k % 50 == 49:
            i, j = divmod(k, cols)
            (xa, ya), (xc, yc) = corner[(i, j)], corner[(i + 1, j + 1)]
            cx, cy = (xa + xc) // 2, (ya + yc) // 2
            ids = []
            for dx, dy in ((-3000, -3000), (3000, -3000), (3000, 3000), (-3000, 3000)):
                n += 1
                ids.append("P%09d" % n)
                wr.w(point_xml(ids[-1], cx + dx, cy + dy))
            holes[k] = ids

    curve_no = 0
    rings = []
    for k in range(lots):
        i, j = divmod(k, cols)
        ring = [(i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j)]  # clockwise seen with X up
        ids = []
        for a in range(4):
            curve_no += 1
            cid = "C%09d" % curve_no
            wr.w(curve_xml(cid, [pid(ring[a]), pid(ring[(a + 1) % 4])]))
            ids.append(cid)
        hole_ids = []
        if k in holes:
            h = holes[k]
            for a in range(4):
                curve_no += 1
                cid = "C%09d" % curve_no
                wr.w(curve_xml(cid, [h[a], h[(a + 1) % 4]]))
                hole_ids.append(cid)
        rings.append((ids, hole_ids))
    for k, (ids, hole_ids) in enumerate(rings):
        body = ring_xml("exterior", ids) + (ring_xml("interior", hole_ids) if hole_ids else "")
        wr.w('\t\t<zmn:GM_Surface id="F%09d">\n\t\t\t<zmn:GM_Surface.patch>\n'
             '\t\t\t\t<zmn:GM_Polygon>\n\t\t\t\t\t<zmn:GM_Polygon.boundary>\n'
             '\t\t\t\t\t\t<zmn:GM_SurfaceBoundary>\n%s\t\t\t\t\t\t</zmn:GM_SurfaceBoundary>\n'
             '\t\t\t\t\t</zmn:GM_Polygon.boundary>\n\t\t\t\t</zmn:GM_Polygon>\n'
             '\t\t\t</zmn:GM_Surface.patch>\n\t\t</zmn:GM_Surface>\n' % (k + 1, body))
    wr.w('\t</空間属性>\n\t<主題属性>\n')

    def chiban(k):
        return ("地区外-%d" % (k + 1)) if k % 200 == 199 else "%d-%d" % (k // 10 + 1, k % 10 + 1)

    for k in range(lots):
        wr.w('\t\t<筆 id="H%09d">\n\t\t\t<大字コード>001</大字コード>\n\t\t\t<丁目コード>000</丁目コード>\n'
             '\t\t\t<小字コード>0000</小字コード>\n\t\t\t<予備コード>00</予備コード>\n'
             '\t\t\t<大字名>試験町</大字名>\n\t\t\t<地番>%s</地番>\n\t\t\t<形状 idref="F%09d"/>\n'
             '\t\t\t<精度区分>甲二</精度区分>\n\t\t\t<座標値種別>測量成果</座標値種別>\n\t\t</筆>\n'
             % (k + 1, chiban(k), k + 1))
    for key in sorted(corner):
        wr.w('\t\t<筆界点>\n\t\t\t<点番名>%d-%d</点番名>\n\t\t\t<形状 idref="%s"/>\n\t\t</筆界点>\n'
             % (key[0], key[1], pid(key)))
    for c in range(1, curve_no + 1):
        wr.w('\t\t<筆界線>\n\t\t\t<形状 idref="C%09d"/>\n\t\t\t<線種別>筆界線</線種別>\n\t\t</筆界線>\n' % c)
    for b in range(min(10, len(corner))):
        key = sorted(corner)[b * 7 % len(corner)]
        wr.w('\t\t<基準点>\n\t\t\t<名称>T-%d</名称>\n\t\t\t<形状 idref="%s"/>\n'
             '\t\t\t<基準点種別>地籍図根多角点</基準点種別>\n\t\t\t<埋標区分>埋標</埋標区分>\n'
             '\t\t</基準点>\n' % (b + 1, pid(key)))
    wr.w('\t</主題属性>\n')
    # Map sheets of 400 m x 300 m at 1/500 over the district.
    sx, sy = 300000, 400000
    xs, ys = x0 - 1000, y0 - 1000
    sheet = 0
    while xs < x0 + rows * LOT_D + 1000:
        y = ys
        while y < y0 + cols * LOT_W + 1000:
            sheet += 1
            wr.w('\t<図郭>\n\t\t<地図番号>G%d</地図番号>\n\t\t<縮尺分母>500</縮尺分母>\n'
                 '\t\t<方位不明フラグ>false</方位不明フラグ>\n'
                 '\t\t<左下座標>\n\t\t\t<zmn:X>%s</zmn:X>\n\t\t\t<zmn:Y>%s</zmn:Y>\n\t\t</左下座標>\n'
                 '\t\t<左上座標>\n\t\t\t<zmn:X>%s</zmn:X>\n\t\t\t<zmn:Y>%s</zmn:Y>\n\t\t</左上座標>\n'
                 '\t\t<右下座標>\n\t\t\t<zmn:X>%s</zmn:X>\n\t\t\t<zmn:Y>%s</zmn:Y>\n\t\t</右下座標>\n'
                 '\t\t<右上座標>\n\t\t\t<zmn:X>%s</zmn:X>\n\t\t\t<zmn:Y>%s</zmn:Y>\n\t\t</右上座標>\n'
                 '\t\t<地図種類>地籍図</地図種類>\n\t\t<地図分類>法第14条1項地図</地図分類>\n'
                 '\t\t<地図材質>数値</地図材質>\n\t</図郭>\n' % (
                     sheet, metres(xs), metres(y), metres(xs + sx), metres(y),
                     metres(xs), metres(y + sy), metres(xs + sx), metres(y + sy)))
            y += sy
        xs += sx
    wr.w('</地図>\n')
    wr.flush()
    out.close()

    if args.survey:
        write_survey(args, rnd, lots, cols, corner, chiban)
    return 0


def write_survey(args, rnd, lots, cols, corner, chiban):
    """A SIMA file of the first lots that are not pseudo-parcels, corners moved a little."""
    chosen = [k for k in range(lots) if not chiban(k).startswith("地区外")][:args.survey_parcels]
    keys = {}
    for k in chosen:
        i, j = divmod(k, cols)
        for key in ((i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j)):
            keys.setdefault(key, len(keys) + 1)
    limit = int(args.offset * 1000)
    lines = ["G00,01,試験区,", "A00,"]
    for key, no in keys.items():
        x, y = corner[key]
        x += rnd.randint(-limit, limit)
        y += rnd.randint(-limit, limit)
        lines.append("A01,%d,%d-%d,%s,%s,," % (no, key[0], key[1], metres(x), metres(y)))
    lines.append("A99,")
    for n, k in enumerate(chosen, 1):
        i, j = divmod(k, cols)
        lines.append("D00,%d,%s,1," % (n, chiban(k)))
        for key in ((i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j)):
            lines.append("B01,%d,%d-%d," % (keys[key], key[0], key[1]))
        lines.append("D99,")
    with open(args.survey, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp932"))


if __name__ == "__main__":
    sys.exit(main())
