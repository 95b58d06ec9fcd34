"""Pixels of the engine's PNG screenshots (8-bit RGB or RGBA, not interlaced),
decoded with zlib alone, and a comparison of two of them."""

import struct
import zlib


def decode(png):
    """(width, height, channels, rows of bytes)."""
    if png[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    at, data, header = 8, b'', None
    while at < len(png):
        length, kind = struct.unpack('>I4s', png[at:at + 8])
        chunk = png[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', chunk)
        elif kind == b'IDAT':
            data += chunk
        elif kind == b'IEND':
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError('only 8-bit RGB or RGBA without interlacing')
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(data)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(row))
        previous = row
    return width, height, channels, rows


def compare(first, second):
    """(differing pixels, all pixels, largest channel difference); images of
    different sizes differ everywhere."""
    a, b = decode(first), decode(second)
    if a[:3] != b[:3]:
        return a[0] * a[1], a[0] * a[1], 255
    width, height, channels = a[:3]
    differing, largest = 0, 0
    for row_a, row_b in zip(a[3], b[3]):
        if row_a == row_b:
            continue
        for x in range(width):
            pa, pb = row_a[x * channels:(x + 1) * channels], row_b[x * channels:(x + 1) * channels]
            if pa != pb:
                differing += 1
                largest = max(largest, max(abs(p - q) for p, q in zip(pa, pb)))
    return differing, width * height, largest
