#!/usr/bin/env python3
"""Writes the small test video of the video view: four frames of 32 x 32 at 10 frames per second, each one
colour in turn (red, green, blue, white), as an uncompressed YUV4MPEG2 stream that libavformat reads.

Usage: make_test_video.py OUTPUT.y4m
"""
import sys

SIZE = 32
COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]


def clamp(value):
    return max(0, min(255, int(round(value))))


def yuv(red, green, blue):
    # Full-range BT.601, as the 420jpeg colour space means.
    y = 0.299 * red + 0.587 * green + 0.114 * blue
    u = 128 - 0.168736 * red - 0.331264 * green + 0.5 * blue
    v = 128 + 0.5 * red - 0.418688 * green - 0.081312 * blue
    return clamp(y), clamp(u), clamp(v)


def main():
    out = bytearray(b"YUV4MPEG2 W%d H%d F10:1 Ip A1:1 C420jpeg\n" % (SIZE, SIZE))
    for colour in COLOURS:
        y, u, v = yuv(*colour)
        out += b"FRAME\n"
        out += bytes([y]) * (SIZE * SIZE)
        out += bytes([u]) * (SIZE * SIZE // 4)
        out += bytes([v]) * (SIZE * SIZE // 4)
    with open(sys.argv[1], "wb") as stream:
        stream.write(out)


if __name__ == "__main__":
    main()
