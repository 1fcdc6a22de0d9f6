#!/usr/bin/env python3
"""Writes engine/text/StatsDigitsImage.cpp: the PNG of the statistics overlay's character map.

One row of 83 cells of 12 x 32 pixels (999 x 54 pixels, RGBA) holding the characters from '.' upwards in code
order; only the characters the overlay prints are drawn (white 5 x 7 letters doubled in size), the other cells
and the rows below the cells stay transparent.
Run from the repository root: python3 tools/make_stats_digits.py
"""
import struct
import zlib

WIDTH, HEIGHT = 999, 54
CELL_W, CELL_H = 12, 32
FIRST = ord('.')
SCALE = 2

GLYPHS = {
    '.': ["     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "],
    '/': ["    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "],
    '0': [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    '1': ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    '2': [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    '3': ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    '4': ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    '5': ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    '6': ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    '7': ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    '8': [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    '9': [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    ':': ["     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "],
    'G': [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    'L': ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    'a': ["     ", "     ", " ### ", "    #", " ####", "#   #", " ####"],
    'c': ["     ", "     ", " ### ", "#    ", "#    ", "#   #", " ### "],
    'e': ["     ", "     ", " ### ", "#   #", "#####", "#    ", " ### "],
    'l': [" ##  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    'r': ["     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    "],
    's': ["     ", "     ", " ####", "#    ", " ### ", "    #", "#### "],
    't': [" #   ", " #   ", "###  ", " #   ", " #   ", " #  #", "  ## "],
    'v': ["     ", "     ", "#   #", "#   #", "#   #", " # # ", "  #  "],
}


def pixels():
    rgba = bytearray(WIDTH * HEIGHT * 4)
    top = (CELL_H - 7 * SCALE) // 2
    left = (CELL_W - 5 * SCALE) // 2
    for char, rows in GLYPHS.items():
        cell = ord(char) - FIRST
        x0 = cell * CELL_W + left
        for gy, row in enumerate(rows):
            for gx, bit in enumerate(row):
                if bit != '#':
                    continue
                for sy in range(SCALE):
                    for sx in range(SCALE):
                        x = x0 + gx * SCALE + sx
                        y = top + gy * SCALE + sy
                        o = (y * WIDTH + x) * 4
                        rgba[o:o + 4] = b'\xff\xff\xff\xff'
    return rgba


def png(rgba):
    raw = bytearray()
    for y in range(HEIGHT):
        raw.append(0)
        raw += rgba[y * WIDTH * 4:(y + 1) * WIDTH * 4]

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    header = struct.pack('>IIBBBBB', WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            chunk(b'IEND', b''))


def main():
    data = png(pixels())
    lines = ['// Made by tools/make_stats_digits.py; do not edit.', '#include "engine/text/StatsDigitsImage.h"',
             '', 'namespace engine', '{', '', 'const unsigned char STATS_DIGITS_PNG[] = {']
    for i in range(0, len(data), 16):
        lines.append('    ' + ', '.join('0x%02x' % b for b in data[i:i + 16]) + ',')
    lines += ['};', '', 'const size_t STATS_DIGITS_PNG_SIZE = sizeof(STATS_DIGITS_PNG);', '',
              '} // namespace engine', '']
    with open('engine/text/StatsDigitsImage.cpp', 'w') as out:
        out.write('\n'.join(lines))


if __name__ == '__main__':
    main()
