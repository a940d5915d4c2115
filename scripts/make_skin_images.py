#!/usr/bin/env python3
"""Writes the window's images (PNG, 32-bit RGBA) and the program icon into a folder.

Only the standard library: the PNG chunks are put together with zlib and struct.
"""
import os
import struct
import sys
import zlib


def png_bytes(width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def solid(width, height, color):
    return [[color] * width for _ in range(height)]


def cross_coverage(x, y, cx, cy, arm, half_thickness):
    """Share (0..1) of pixel (x, y) covered by an X centred at (cx, cy), 4x4 samples."""
    hits = 0
    for sy in range(4):
        for sx in range(4):
            px = x + (sx + 0.5) / 4 - cx
            py = y + (sy + 0.5) / 4 - cy
            if abs(px) > arm or abs(py) > arm:
                continue
            # distance to the two diagonals
            if abs(px - py) / 1.41421356 <= half_thickness or abs(px + py) / 1.41421356 <= half_thickness:
                hits += 1
    return hits / 16.0


def close_image(cross, background):
    """A 30 x 26 close button: a cross of the given colour over a background (None: transparent)."""
    width, height = 30, 26
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            c = cross_coverage(x, y, 15.0, 13.0, 5.0, 0.75)
            if background is None:
                row.append((cross[0], cross[1], cross[2], int(round(255 * c))))
            else:
                mix = tuple(int(round(cross[i] * c + background[i] * (1 - c))) for i in range(3))
                row.append(mix + (255,))
        rows.append(row)
    return png_bytes(width, height, rows)


def icon_bytes():
    """An icon of 32 x 32 and 16 x 16 pixels (32-bit DIB entries): a blue-violet disc with a white bar."""
    images = []
    for size in (32, 16):
        xor = bytearray()
        for y in range(size - 1, -1, -1):  # bottom-up rows
            for x in range(size):
                dx = x + 0.5 - size / 2
                dy = y + 0.5 - size / 2
                inside = dx * dx + dy * dy <= (size / 2 - 0.5) ** 2
                bar = abs(dy) <= size / 10 and abs(dx) <= size / 4
                if not inside:
                    xor += bytes((0, 0, 0, 0))
                elif bar:
                    xor += bytes((255, 255, 255, 255))
                else:
                    xor += bytes((209, 56, 69, 255))  # BGRA
        mask_row = ((size + 31) // 32) * 4
        and_mask = bytes(mask_row * size)
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
        images.append((size, header + bytes(xor) + and_mask))
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return bytes(out)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {
        "skin_progress_fore.png": png_bytes(126, 7, solid(126, 7, (69, 56, 209, 255))),
        "skin_close_normal.png": close_image((85, 85, 85), None),
        "skin_close_hot.png": close_image((255, 255, 255), (212, 64, 39)),
        "skin_close_pushed.png": close_image((212, 131, 102), (183, 48, 0)),
        "clearcache.ico": icon_bytes(),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
