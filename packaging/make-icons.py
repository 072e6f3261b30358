#!/usr/bin/env python3
"""Makes the game's icons from its own cat sprite: the front-facing cat of tpabj/neko2.png, enlarged
pixel for pixel on a transparent square. Writes packaging/icons/korin-N.png for the desktop and
the window, and packaging/windows/korin.ico (icon resource 107) for the Windows build.

    packaging/make-icons.py build/tpabj/neko2.png

Needs nothing beyond Python's standard library. The results are committed; run it again only when
the cat sprite changes.
"""
import os
import struct
import sys
import zlib

CELL_W, CELL_H = 18, 19  # the cells of neko2.png, 3 across and 4 down
FRONT_CELL = 2  # the cat facing the player
SIZES = (16, 32, 48, 64, 128, 256)


def read_png(path):
    """Decodes an 8-bit RGBA, non-interlaced PNG (what the asset generator writes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace != 0:
                sys.exit(f"{path}: expected 8-bit RGBA without interlacing")
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def pixel(rows, x, y):
    return rows[y][x * 4:x * 4 + 4]


def write_png(width, height, rgba_rows):
    raw = b"".join(b"\x00" + row for row in rgba_rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def cat_cell(rows):
    cx, cy = (FRONT_CELL % 3) * CELL_W, (FRONT_CELL // 3) * CELL_H
    cell = [[pixel(rows, cx + x, cy + y) for x in range(CELL_W)] for y in range(CELL_H)]
    # Only the drawn part: the cell's transparent margin would make the cat small in the icon.
    used = [(x, y) for y in range(CELL_H) for x in range(CELL_W) if cell[y][x][3] != 0]
    if not used:
        sys.exit("the front-facing cat cell is empty")
    x0, x1 = min(x for x, _ in used), max(x for x, _ in used)
    y0, y1 = min(y for _, y in used), max(y for _, y in used)
    return [row[x0:x1 + 1] for row in cell[y0:y1 + 1]]


def icon(cat, size):
    h, w = len(cat), len(cat[0])
    # The largest whole-pixel enlargement that leaves a pixel of room; smaller icons take what fits.
    scale = max(1, (size - 2) // max(w, h))
    left, top = (size - w * scale) // 2, (size - h * scale) // 2
    clear = b"\x00\x00\x00\x00"
    out = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            sx, sy = (x - left) // scale, (y - top) // scale
            inside = 0 <= x - left < w * scale and 0 <= y - top < h * scale
            row += cat[sy][sx] if inside else clear
        out.append(bytes(row))
    return out


def write_ico(path, pngs):
    """An ICO file holding PNG images (Windows Vista and later read these)."""
    head = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    entries, bodies = b"", b""
    for size, data in pngs:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        bodies += data
        offset += len(data)
    with open(path, "wb") as f:
        f.write(head + entries + bodies)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    here = os.path.dirname(os.path.abspath(__file__))
    _, _, rows = read_png(sys.argv[1])
    cat = cat_cell(rows)
    pngs = []
    for size in SIZES:
        data = write_png(size, size, icon(cat, size))
        with open(os.path.join(here, "icons", f"korin-{size}.png"), "wb") as f:
            f.write(data)
        pngs.append((size, data))
    write_ico(os.path.join(here, "windows", "korin.ico"), [p for p in pngs if p[0] in (16, 32, 48, 256)])


if __name__ == "__main__":
    main()
