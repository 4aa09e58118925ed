"""Reads back with ezdxf (a CAD library of its own) the drawing that kelvara-cli gis-export writes:
the parcels are closed polylines whose vertices are the boundary points with (x, y) = (Y, X), and
the lot labels and point names read back intact when the file is decoded as code page 932.

    dxf_readback.py KELVARA_CLI FILE.SIM [FILE.SIM ...]

A file that does not exist is passed over with a note. Exit 77 (skipped) without ezdxf.
"""
import os
import subprocess
import sys
import tempfile
import unicodedata

try:
    import ezdxf
except ImportError:
    print("ezdxf is not installed (Debian: python3-ezdxf); skipped")
    sys.exit(77)


def read_survey(path):
    """Points {number: (name, X, Y)} and parcels [(name, [point numbers])] of a SIMA file."""
    points, parcels = {}, []
    with open(path, "rb") as f:
        for raw in f.read().decode("cp932").splitlines():
            fields = [field.strip() for field in raw.split(",")]
            if fields[0] == "A01":
                points[int(fields[1])] = (fields[2], float(fields[3]), float(fields[4]))
            elif fields[0] in ("D00", "F00"):
                parcels.append((fields[2], []))
            elif fields[0] == "B01" and parcels:
                parcels[-1][1].append(int(fields[1]))
    return points, parcels


def check(cli, survey, folder):
    out = os.path.join(folder, "drawing.dxf")
    run = subprocess.run([cli, "gis-export", "--format", "dxf", "--all", "--range", "0", "-o", out,
                          survey], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    with open(out, "rb") as f:
        f.read().decode("cp932")  # every byte is valid code page 932

    doc = ezdxf.readfile(out)
    assert doc.dxfversion == "AC1009", doc.dxfversion
    assert doc.header["$DWGCODEPAGE"] == "ANSI_932"
    assert doc.encoding == "cp932", doc.encoding
    msp = doc.modelspace()
    points, parcels = read_survey(survey)
    polylines = list(msp.query('POLYLINE[layer=="PARCEL"]'))
    shaped = [p for p in parcels if len(p[1]) >= 3]
    assert len(polylines) == len(shaped), (len(polylines), len(shaped))

    # Each parcel's drawing, found by its first vertex: closed, and every vertex is a boundary
    # point in boundary order with the easting first.
    by_start = {}
    for polyline in polylines:
        assert polyline.is_closed
        vertices = [(v.dxf.location.x, v.dxf.location.y) for v in polyline.vertices]
        by_start.setdefault(vertices[0], []).append(vertices)
    for _, numbers in shaped:
        expected = [(points[n][2], points[n][1]) for n in numbers]
        if len(expected) > 1 and expected[-1] == expected[0]:
            expected.pop()  # a boundary that repeats its first point is closed by the flag
        assert expected in by_start.get(expected[0], []), numbers[:3]

    # The labels are the lots' names as the list shows them (full-width); the point names whole.
    labels = sorted(unicodedata.normalize("NFKC", t.dxf.text)
                    for t in msp.query('TEXT[layer=="LOT_LABEL"]'))
    wanted = sorted(unicodedata.normalize("NFKC", name) for name, numbers in shaped if name)
    assert labels == wanted, (labels[:5], wanted[:5])
    names = {t.dxf.text for t in msp.query('TEXT[layer=="POINT_NAME"]')}
    used = {n for _, numbers in parcels for n in numbers}
    assert names == {points[n][0] for n in used if points[n][0]}
    print(f"{survey}: {len(polylines)} closed parcels, {len(labels)} labels, {len(names)} names")


def main():
    cli, surveys = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory() as folder:
        for survey in surveys:
            if not os.path.exists(survey):
                print(f"{survey} is absent; not checked")
                continue
            check(cli, survey, folder)


if __name__ == "__main__":
    main()
