#!/usr/bin/env python3
"""Writes the small RGBA tileset image used by the tile-map test maps.

Tiles are 8 x 8 pixels, four in a row: red, green, blue, white (all opaque).
Usage: make_tile_png.py OUTPUT.png
"""
import struct
import sys
import zlib

TILE = 8
COLOURS = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    width, height = TILE * len(COLOURS), TILE
    rows = b""
    for _ in range(height):
        rows += b"\x00" + b"".join(bytes(COLOURS[x // TILE]) for x in range(width))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
