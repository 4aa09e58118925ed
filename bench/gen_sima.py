#!/usr/bin/env python3
"""Realistic SIMA survey files of any size, for the benchmarks.

A generated file describes a cadastral district in Japanese plane rectangular coordinates
(X northing, Y easting, metres with three decimals). The district is a grid of blocks; each
block is cut into a front and a back row of lots that share their boundary points with their
neighbours; roads run between the blocks and between the rows of blocks, now and then a
waterway or a river takes a road's place, and here and there a pond fills a whole block.
Around the parcels stand the other survey points: traverse stations, reference points near
the boundaries and detail points over the whole district.

The file holds G00, Z00, A00, the A01 point records, A99, then per parcel a D00 record, its
B01 boundary records and D99, and a closing Z00. Every record ends with a comma; the text is
Shift_JIS (code page 932) with CR LF line ends. The same options always give the same bytes.

--boundary-records N adds boundary points on the parcels' edges (a point on an edge that two
parcels share is listed by both) until the file holds exactly N B01 records that name a
defined point: with --parcels 50000 and N = 499999 the file reaches every limit of the reader.

Examples:
  gen_sima.py --points 3000 --parcels 400 --seed 7 --out medium.SIM
  gen_sima.py --points 499999 --parcels 32000 --seed 1 --quirks --undefined-refs 20 --out big.SIM
  gen_sima.py --points 499999 --parcels 50000 --boundary-records 499999 --seed 2 --quirks \\
      --out limits.SIM
"""

import argparse
import random
import sys

MAX_POINT_NO = 499999

# Rotations of the district by Pythagorean triples (cos = a/c, sin = b/c): whole-number
# arithmetic keeps the coordinates free of any platform's trigonometry.
TRIPLES = [(1, 0, 1), (3, 4, 5), (5, 12, 13), (8, 15, 17), (7, 24, 25), (20, 21, 29),
           (12, 35, 37), (9, 40, 41), (28, 45, 53), (11, 60, 61), (33, 56, 65), (16, 63, 65)]

ROADS = [("道", 50), ("市道", 18), ("県道", 8), ("国道", 4), ("町道", 5), ("村道", 3), ("農道", 7),
         ("市町村道", 2)]
WATERS = [("水路", 55), ("水", 30), ("河川", 15)]

TO_FULLWIDTH = str.maketrans("0123456789-+", "０１２３４５６７８９－＋")


def metres(mm):
    """Millimetres as metres with three decimals."""
    sign = "-" if mm < 0 else ""
    mm = abs(mm)
    return "%s%d.%03d" % (sign, mm // 1000, mm % 1000)


def pick(rnd, table):
    """One entry of a (value, weight) table."""
    x = rnd.randrange(sum(w for _, w in table))
    for value, w in table:
        if x < w:
            return value
        x -= w
    return table[-1][0]


class Points:
    """Coordinates in local millimetres (u east, v north) and the kind of each point:
    K boundary, T traverse station, R reference point near a boundary, P detail point."""

    def __init__(self, rnd):
        self.rnd = rnd
        self.u, self.v, self.kind = [], [], []

    def add(self, u, v, kind="K", jitter=150):
        if jitter:
            u += self.rnd.randint(-jitter, jitter)
            v += self.rnd.randint(-jitter, jitter)
        self.u.append(u)
        self.v.append(v)
        self.kind.append(kind)
        return len(self.u) - 1

    def __len__(self):
        return len(self.u)


class Names:
    """Lot and road names as a land register gives them."""

    def __init__(self, rnd):
        self.rnd = rnd
        self.counters = {}
        self.lot = rnd.randint(1, 300)
        self.branch_of = 0     # lot whose branch numbers are being handed out
        self.branch_no = 0
        self.branches_left = 0

    def next(self, key):
        n = self.counters.get(key, 1)
        self.counters[key] = n + 1
        return n

    def road(self, kind):
        r = self.rnd
        if kind == "道" and r.random() < 0.08:
            return "道"                        # an unnumbered road
        n = self.next(kind)
        return ("%s-%d" if r.random() < 0.05 else "%s%d") % (kind, n)

    def pond(self):
        n = self.next("ため池")
        return ("ため池-%d" if self.rnd.random() < 0.5 else "ため池%d") % n

    def lot_name(self):
        r = self.rnd
        x = r.random()
        if x < 0.004:
            return "白地"
        if x < 0.007:
            return "無番地"
        if x < 0.010:
            return "堤%d" % self.next("堤")
        if self.branches_left > 0:              # the next branch of a divided lot
            self.branch_no += 1
            self.branches_left -= 1
            name = "%d-%d" % (self.branch_of, self.branch_no)
            return name + "+" if r.random() < 0.05 else name
        if r.random() < 0.25:                   # a lot divided into branches
            self.branch_of = self.lot
            self.branches_left = r.randint(1, 3)
            self.branch_no = 1 if r.random() < 0.7 else 0
            name = "%d-1" % self.lot if self.branch_no else "%d" % self.lot
        else:
            name = "%d" % self.lot
            y = r.random()
            if y < 0.004:
                name += "未定"
            elif y < 0.009:
                name += "番"
        self.lot = self.lot + 1 if self.lot < 9999 else 1
        return name


class District:
    def __init__(self, rnd):
        self.rnd = rnd
        self.points = Points(rnd)
        self.names = Names(rnd)
        self.parcels = []   # (name, ring of point ids)

    def cuts(self, west, width, lots):
        """Eastings where the lots of a block edge meet, at least 8 m apart."""
        r = self.rnd
        found = []
        for _ in range(lots - 1):
            for _attempt in range(8):
                c = r.randint(west + 8000, west + width - 8000)
                if all(abs(c - d) >= 8000 for d in found):
                    found.append(c)
                    break
        return sorted(found)

    def edge_line(self, west, east, north, at, bends=True):
        """Points along a block edge from west to east, with one at each cut; long stretches
        now and then bend. Returns the point ids and the position of each cut among them."""
        r = self.rnd
        ids = [self.points.add(west, north)]
        marks = [0]
        prev = west
        for c in at + [east]:
            if bends and c - prev > 14000 and r.random() < 0.15:
                ids.append(self.points.add((prev + c) // 2, north + r.choice((-300, 300)), jitter=60))
            ids.append(self.points.add(c, north))
            marks.append(len(ids) - 1)
            prev = c
        return ids, marks

    def block(self, west, width, north, depth, allow_pond):
        """Lays out one block; returns its north edge, south edge and middle line."""
        r = self.rnd
        middle = north - depth * r.randint(42, 58) // 100
        front = self.cuts(west, width, r.randint(2, 6))
        back = self.cuts(west, width, r.randint(2, 6))
        top, top_at = self.edge_line(west, west + width, north, front)
        bottom, bottom_at = self.edge_line(west, west + width, north - depth, back)
        mid_cuts = sorted(set(front) | set(back))
        mids, _ = self.edge_line(west, west + width, middle, mid_cuts, bends=False)
        place = {c: i + 1 for i, c in enumerate(mid_cuts)}
        if allow_pond and r.random() < 0.02:
            self.parcels.append((self.names.pond(), top + [mids[-1]] + bottom[::-1] + [mids[0]]))
            return top, bottom, mids
        on_mid = [0] + [place[c] for c in front] + [len(mids) - 1]
        for i in range(len(top_at) - 1):
            ring = top[top_at[i]:top_at[i + 1] + 1] + mids[on_mid[i]:on_mid[i + 1] + 1][::-1]
            self.parcels.append((self.names.lot_name(), ring))
        on_mid = [0] + [place[c] for c in back] + [len(mids) - 1]
        for i in range(len(bottom_at) - 1):
            ring = mids[on_mid[i]:on_mid[i + 1] + 1] + bottom[bottom_at[i]:bottom_at[i + 1] + 1][::-1]
            self.parcels.append((self.names.lot_name(), ring))
        return top, bottom, mids

    def build(self, wanted):
        """Rows of blocks from north to south until `wanted` parcels stand."""
        r = self.rnd
        blocks = max(1, -(-wanted * 10 // 93))          # about 9.3 parcels a block
        columns = max(2, int((blocks * 0.6) ** 0.5 + 0.5))
        widths = [r.randint(60000, 110000) for _ in range(columns)]
        wests = []
        e = 0
        for w in widths:
            wests.append(e)
            e += w + r.randint(4000, 8000)
        above = None        # the previous row of blocks
        south_of_above = 0
        row = 0
        while len(self.parcels) < wanted:
            depth = r.randint(40000, 70000)
            north = south_of_above - (r.randint(4000, 8000) if row else 0)
            water = None
            if above is not None and r.random() < 0.18:
                water = pick(r, WATERS)
                north = south_of_above - (r.randint(12000, 20000) if water == "河川"
                                          else r.randint(3000, 6000))
            current = []
            for c in range(columns):
                current.append(self.block(wests[c], widths[c], north, depth, row + c > 0))
                if len(self.parcels) >= wanted:
                    return
            # roads between neighbouring blocks of the row
            for c in range(columns - 1):
                (a_top, a_bottom, a_mid), (b_top, b_bottom, b_mid) = current[c], current[c + 1]
                ring = [a_top[-1], a_mid[-1], a_bottom[-1], b_bottom[0], b_mid[0], b_top[0]]
                self.parcels.append((self.names.road(pick(r, ROADS)), ring))
                if len(self.parcels) >= wanted:
                    return
            # the road or waterway between this row and the one above, in stretches
            if above is not None:
                c = 0
                while c < columns:
                    span = columns - c if water else min(columns - c, r.randint(2, 6))
                    north_side = [p for k in range(c, c + span) for p in above[k][1]]
                    south_side = [p for k in range(c + span - 1, c - 1, -1) for p in current[k][0][::-1]]
                    kind = water if water else pick(r, ROADS)
                    self.parcels.append((self.names.road(kind), north_side + south_side))
                    if len(self.parcels) >= wanted:
                        return
                    c += span
            above = current
            south_of_above = north - depth
            row += 1

    def add_edge_points(self, records):
        """Adds boundary points on the parcels' edges until the rings hold `records` entries:
        a point on an edge shared by two parcels goes into both rings."""
        r = self.rnd
        missing = records - sum(len(ring) for _, ring in self.parcels)
        while missing > 0:
            owners = {}
            for k, (_, ring) in enumerate(self.parcels):
                for i, a in enumerate(ring):
                    b = ring[(i + 1) % len(ring)]
                    if a != b:
                        owners.setdefault((min(a, b), max(a, b)), []).append(k)
            chosen = {}     # (edge, parcel) -> new point
            edges = sorted(owners)
            r.shuffle(edges)
            for edge in edges:
                if missing == 0:
                    break
                if len(set(owners[edge])) != len(owners[edge]):
                    continue    # a ring that runs along the edge twice keeps it as it is
                takers = owners[edge][:missing]
                a, b = edge
                p = self.points.add((self.points.u[a] + self.points.u[b]) // 2,
                                    (self.points.v[a] + self.points.v[b]) // 2, jitter=40)
                for k in takers:
                    chosen[(edge, k)] = p
                missing -= len(takers)
            for k, (name, ring) in enumerate(self.parcels):
                grown = []
                for i, a in enumerate(ring):
                    grown.append(a)
                    b = ring[(i + 1) % len(ring)]
                    p = chosen.get(((min(a, b), max(a, b)), k))
                    if p is not None:
                        grown.append(p)
                self.parcels[k] = (name, grown)

    def survey_points(self, count):
        """Points that are not parcel vertices: traverse stations, reference points near the
        boundaries and detail points over and around the district."""
        r = self.rnd
        pts = self.points
        boundary = len(pts)
        umin, umax, vmin, vmax = min(pts.u), max(pts.u), min(pts.v), max(pts.v)
        stations = count // 10
        near = count * 4 // 10
        for _ in range(stations):
            pts.add(r.randint(umin, umax), r.randint(vmin, vmax), kind="T", jitter=0)
        for _ in range(near):
            i = r.randrange(boundary)
            pts.add(pts.u[i] + r.randint(-15000, 15000), pts.v[i] + r.randint(-15000, 15000),
                    kind="R", jitter=300)
        for _ in range(count - stations - near):
            pts.add(r.randint(umin - 20000, umax + 20000), r.randint(vmin - 20000, vmax + 20000),
                    kind="P", jitter=0)


def point_name(rnd, kind, number):
    if kind == "K":
        return "K%d" % number
    if kind == "T":
        return ("T%d" if rnd.random() < 0.6 else "多角%d") % number
    if kind == "R":
        return ("引%d" if rnd.random() < 0.3 else "P%d") % number
    return ("補%d" if rnd.random() < 0.2 else "P%d") % number


def generate(opts):
    r = random.Random(opts.seed)
    d = District(r)
    d.build(opts.parcels)
    del d.parcels[opts.parcels:]
    if opts.boundary_records:
        d.add_edge_points(opts.boundary_records)
    pts = d.points
    boundary = len(pts)
    wanted = min(opts.points, MAX_POINT_NO - opts.undefined_refs)
    if wanted > boundary:
        d.survey_points(wanted - boundary)
    total = len(pts)
    if total > MAX_POINT_NO:
        sys.exit("gen_sima: %d boundary points exceed the point numbers there are; "
                 "ask for fewer parcels or boundary records" % total)

    # Numbering: traverse stations first, then the boundary points, then the rest. Quirks
    # leave gaps in it; numbers named by undefined references stay free.
    order = ([i for i in range(total) if pts.kind[i] == "T"] + list(range(boundary))
             + [i for i in range(boundary, total) if pts.kind[i] != "T"])
    spare = MAX_POINT_NO - total
    number = [0] * total
    holes = []
    no = 0
    every = max(50, total // 12)
    for k, i in enumerate(order):
        no += 1
        if k and k % every == 0 and spare > 0 and (opts.quirks or opts.undefined_refs):
            gap = min(spare, r.randint(1, 400) if opts.quirks else 1 + opts.undefined_refs)
            holes.extend(range(no, no + gap))
            no += gap
            spare -= gap
        number[i] = no
    if opts.undefined_refs and not holes:
        holes = list(range(no + 1, min(MAX_POINT_NO, no + opts.undefined_refs) + 1))

    # Placement in the plane rectangular system: rotated, then moved to a random place in
    # X -50 km..-30 km, Y -20 km..20 km, clear of the Y = 0 line when there is room.
    a, b, c = r.choice(TRIPLES)
    xs = [(a * v - b * u) // c for u, v in zip(pts.u, pts.v)]
    ys = [(b * v + a * u) // c for u, v in zip(pts.u, pts.v)]
    xmin, xmax, ymin, ymax = min(xs), max(xs), min(ys), max(ys)
    room_x = 20000000 - (xmax - xmin)
    room_y = 40000000 - (ymax - ymin)
    x0 = -50000000 + (r.randint(0, room_x) if room_x > 0 else room_x // 2) - xmin
    y0 = -20000000 + (r.randint(0, room_y) if room_y > 0 else room_y // 2) - ymin
    if y0 + ymin < 1000000 and y0 + ymax > -1000000 and ymax - ymin < 18000000:
        y0 = (1000000 if r.random() < 0.5 else -1000000 - (ymax - ymin)) - ymin
    xs = [x + x0 for x in xs]
    ys = [y + y0 for y in ys]

    names = [point_name(r, pts.kind[i], number[i]) for i in range(total)]
    quoted = set()
    if opts.quirks:
        for i in range(total):
            x = r.random()
            if x < 0.006:
                names[i] = ("ｸｲ%d" if r.random() < 0.5 else "ﾋﾞｮｳ%d") % number[i]
            elif x < 0.008:
                names[i] = "境界標コンクリート杭%d" % number[i]
            elif x < 0.012:
                names[i] = "K %d" % number[i]
                quoted.add(i)
            elif x < 0.014:
                quoted.add(i)

    def shown(i):
        return '"%s"' % names[i] if i in quoted else names[i]

    out = ["G00,01,%s," % opts.title, "Z00,座標ﾃﾞｰﾀ,", "A00,"]
    for i in sorted(range(total), key=lambda j: number[j]):
        line = "A01,%d,%s,%s,%s," % (number[i], shown(i), metres(xs[i]), metres(ys[i]))
        if opts.quirks:
            x = r.random()
            if x < 0.10:
                line += "%s," % metres(r.randint(5000, 80000))      # a height
            elif x < 0.105:
                line = " " + line                                     # a blank before the code
            elif x < 0.107:                                           # a record the reader skips
                out.append("a01,%d,%s,%s,%s," % (number[i], names[i].replace(" ", ""),
                                                 metres(xs[i] + 1000), metres(ys[i] - 1000)))
        out.append(line)
    if opts.quirks:
        # corrections at the end: the last record of a point number is the one that counts
        for i in r.sample(range(total), max(1, total // 1000)):
            xs[i] += r.randint(-5, 5)
            ys[i] += r.randint(-5, 5)
            out.append("A01,%d,%s,%s,%s," % (number[i], shown(i), metres(xs[i]), metres(ys[i])))
    out += ["A99,", "Z00,区画ﾃﾞｰﾀ,"]

    undefined = {}
    if opts.undefined_refs and d.parcels:
        for k in range(opts.undefined_refs):
            undefined.setdefault(r.randrange(len(d.parcels)), []).append(holes[k % len(holes)])
    regno = 1
    for k, (name, ring) in enumerate(d.parcels):
        if opts.quirks:
            x = r.random()
            if x < 0.015 and any(ch.isdigit() for ch in name):
                name = name.translate(TO_FULLWIDTH)
            elif x < 0.018:
                name += "（一部）"
        out.append("D00,%d,%s,1," % (regno, name))
        regno += 1 + (r.randint(1, 5) if r.random() < 0.02 else 0)
        for j, p in enumerate(ring):
            out.append("B01,%d,%s," % (number[p], names[p]))
            if j == 0:
                out += ["B01,%d,K%d," % (u, u) for u in undefined.get(k, [])]
            if opts.quirks and r.random() < 0.003:
                out.append("b01,%d,%s," % (number[p], names[p]))     # a record the reader skips
        out.append("D99,")
    out.append("Z00,")
    return ("\r\n".join(out) + "\r\n").encode("cp932")


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.strip(),
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--points", type=int, default=3000, metavar="N",
                    help="number of points (at least the boundary points; at most %d)" % MAX_POINT_NO)
    ap.add_argument("--parcels", type=int, default=400, metavar="N", help="number of parcels")
    ap.add_argument("--boundary-records", type=int, default=0, metavar="N",
                    help="add boundary points on the edges until there are exactly N B01 records "
                         "of defined points (0: as the layout gives them)")
    ap.add_argument("--undefined-refs", type=int, default=0, metavar="K",
                    help="add K B01 records naming point numbers that have no coordinates")
    ap.add_argument("--quirks", action="store_true",
                    help="add what real files hold: lower-case record codes, blanks before codes, "
                         "quoted names, heights, full-width lot names, half-width katakana and long "
                         "names, corrected points, gaps in the point numbering")
    ap.add_argument("--seed", type=int, default=1, metavar="S", help="seed of the random choices")
    ap.add_argument("--title", default="サンプル地区", help="work title in the G00 record")
    ap.add_argument("--out", default="-", metavar="PATH", help="output file, '-' for standard output")
    opts = ap.parse_args(argv)
    if min(opts.points, opts.parcels, opts.undefined_refs, opts.boundary_records) < 0:
        ap.error("counts must not be negative")
    if opts.points > MAX_POINT_NO:
        ap.error("--points must not exceed %d" % MAX_POINT_NO)
    data = generate(opts)
    if opts.out == "-":
        sys.stdout.buffer.write(data)
    else:
        with open(opts.out, "wb") as fh:
            fh.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
