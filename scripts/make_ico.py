#!/usr/bin/env python3
"""Writes the Windows program icon (MAINICON) from the PNG sizes rendered from the SVG.

    make_ico.py OUT.ico app/icons

The first image is the classic 32 x 32, 16-colour one (the standard VGA palette, 1-bit
transparency mask), for every place that asks for it; beside it go 16 to 256 pixel images in
full colour, stored as PNG, so that Explorer and the taskbar stay sharp at any scale.
Standard library only: it runs at build time on any Python 3.
"""

import os
import struct
import sys
import zlib

FULL_COLOUR_SIZES = (16, 24, 32, 48, 64, 128, 256)
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
       (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def read_png_rgba(path):
    """Decodes a non-interlaced 8-bit RGBA PNG (what the renderer writes) into rows of pixels."""
    data = open(path, "rb").read()
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise SystemExit("%s: only 8-bit RGBA, non-interlaced PNGs are read" % path)
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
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
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        prev = line
    return rows


def sixteen_colour_dib(rows):
    """A 4-bit DIB with the VGA palette, bottom-up, followed by its AND mask."""
    size = len(rows)

    def nearest(rgb):
        return min(range(16), key=lambda i: sum((p - q) ** 2 for p, q in zip(rgb, VGA[i])))

    # Floyd-Steinberg error diffusion: sixteen flat colours alone turn the kidney olive.
    work = [[list(map(float, px[:3])) for px in row] for row in rows]
    index_rows = []
    for y, row in enumerate(rows):
        indices = []
        for x, px in enumerate(row):
            if px[3] < 128:
                indices.append(0)
                continue
            rgb = [min(255.0, max(0.0, v)) for v in work[y][x]]
            best = nearest(rgb)
            indices.append(best)
            error = [v - q for v, q in zip(rgb, VGA[best])]
            for dx, dy, share in ((1, 0, 7), (-1, 1, 3), (0, 1, 5), (1, 1, 1)):
                if 0 <= x + dx < size and y + dy < size and rows[y + dy][x + dx][3] >= 128:
                    work[y + dy][x + dx] = [v + e * share / 16 for v, e in zip(work[y + dy][x + dx], error)]
        index_rows.append(indices)
    colour, mask = b"", b""
    for row, indices in zip(reversed(rows), reversed(index_rows)):
        colour += bytes((indices[x] << 4) | indices[x + 1] for x in range(0, size, 2))
        bits = "".join("1" if px[3] < 128 else "0" for px in row).ljust(32 * ((size + 31) // 32), "0")
        mask += bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(colour) + len(mask),
                         0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in VGA)
    return header + palette + colour + mask


def main(argv):
    out, icons = argv
    images = [(32, 16, 4, sixteen_colour_dib(read_png_rgba(os.path.join(icons, "32x32.png"))))]
    for size in FULL_COLOUR_SIZES:
        png = open(os.path.join(icons, "%dx%d.png" % (size, size)), "rb").read()
        images.append((size, 0, 32, png))
    directory, offset = struct.pack("<HHH", 0, 1, len(images)), 6 + 16 * len(images)
    for size, colours, bits, data in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits,
                                 len(data), offset)
        offset += len(data)
    with open(out, "wb") as stream:
        stream.write(directory + b"".join(image[3] for image in images))


if __name__ == "__main__":
    main(sys.argv[1:])
