#!/usr/bin/env python3
"""Checks that a PNG screenshot shows a picture: the expected size and more than a few colours; or
that two screenshots of the same moment (drawn by two graphics APIs, or by two runs) match.

Usage: png_check.py FILE WIDTH HEIGHT
       png_check.py --compare FILE_A FILE_B MAX_MEAN MAX_OFF_FRACTION
The comparison passes when the mean difference per colour channel (0..255) is at most MAX_MEAN and the
fraction of pixels with a channel more than OFF_CHANNEL apart is at most MAX_OFF_FRACTION (0 and 0
ask for the same picture).
Reads 8-bit RGB/RGBA PNGs with the standard library alone (zlib), as the window writes them.
"""
import struct
import sys
import zlib

MIN_COLOURS = 16  # a cleared screen, or one flat panel, has one or two
OFF_CHANNEL = 24  # a channel this far apart is a visibly different pixel, not rounding or a soft edge


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("unexpected PNG format (depth %d, colour type %d)" % (depth, colour))
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, bpp, rows


def compare(path_a, path_b, max_mean, max_off):
    try:
        a, b = read_png(path_a), read_png(path_b)
    except (OSError, ValueError, zlib.error) as e:
        print("%s" % e)
        return 1
    if a[:2] != b[:2]:
        print("%s is %dx%d, %s is %dx%d" % (path_a, a[0], a[1], path_b, b[0], b[1]))
        return 1
    (w, h, bpp_a, rows_a), (_, _, bpp_b, rows_b) = a, b
    total, off = 0, 0
    for ra, rb in zip(rows_a, rows_b):
        for x in range(w):
            pa, pb = ra[x * bpp_a:x * bpp_a + 3], rb[x * bpp_b:x * bpp_b + 3]
            d = [abs(pa[c] - pb[c]) for c in range(3)]
            total += sum(d)
            if max(d) > OFF_CHANNEL:
                off += 1
    mean = total / (w * h * 3.0)
    fraction = off / float(w * h)
    print("%s vs %s: mean difference %.3f, %d pixels (%.4f) visibly apart" % (path_a, path_b, mean, off, fraction))
    if mean > max_mean or fraction > max_off:
        print("the pictures differ more than allowed (mean %.3f, fraction %.4f)" % (max_mean, max_off))
        return 1
    return 0


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--compare":
        return compare(sys.argv[2], sys.argv[3], float(sys.argv[4]), float(sys.argv[5]))
    path, want_w, want_h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    try:
        w, h, bpp, rows = read_png(path)
    except (OSError, ValueError, zlib.error) as e:
        print("%s: %s" % (path, e))
        return 1
    if (w, h) != (want_w, want_h):
        print("%s is %dx%d, expected %dx%d" % (path, w, h, want_w, want_h))
        return 1
    colours = set()
    for row in rows[::4]:
        for x in range(0, len(row), bpp * 4):
            colours.add(row[x:x + 3])
    print("%s: %dx%d, %d colours sampled" % (path, w, h, len(colours)))
    if len(colours) < MIN_COLOURS:
        print("the screenshot is (nearly) one flat colour")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
