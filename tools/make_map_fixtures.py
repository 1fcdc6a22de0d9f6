#!/usr/bin/env python3
"""Writes the small field maps that the map-data tests read (tests/fixtures/mapdata/).

Usage: make_map_fixtures.py OUTPUT_FOLDER
"""
import base64
import os
import sys
import zlib

TILE = 16
FLIP_H = 0x80000000

# Tile ids of the flag tileset (GID = id + 1) and their properties.
FLAG_TILES = [
    ("isLand", "false"),          # GID 1
    ("gimmick_type", "rock"),     # 2
    ("gimmick_type", "big_rock"),  # 3
    ("gimmick_type", "ice"),      # 4
    ("gimmick_type", "big_ice"),  # 5
    ("gimmick_type", "magma"),    # 6
    ("gimmick_type", "big_magma"),  # 7
    ("gimmick_type", "treasure"),  # 8
    ("gimmick_type", "spring"),   # 9
    ("gimmick_type", "bridge"),   # 10
    ("gimmick_type", "lava"),     # 11
]
GID = {value: i + 1 for i, (_, value) in enumerate(FLAG_TILES)}
GID["land"] = 1


def tileset():
    tiles = "".join(
        '<tile id="%d"><properties><property name="%s" value="%s"/></properties></tile>' % (i, key, value)
        for i, (key, value) in enumerate(FLAG_TILES))
    return ('<tileset firstgid="1" name="flags" tilewidth="8" tileheight="8">'
            '<image source="tiles.png" width="32" height="8"/>%s</tileset>' % tiles)


def layer(name, width, height, cells, visible=True):
    gids = [0] * (width * height)
    for (x, y), gid in cells.items():
        gids[x + y * width] = gid
    raw = b"".join(g.to_bytes(4, "little") for g in gids)
    data = base64.b64encode(zlib.compress(raw)).decode()
    return ('<layer name="%s" width="%d" height="%d"%s><data encoding="base64" compression="zlib">%s</data></layer>'
            % (name, width, height, "" if visible else ' visible="0"', data))


def obj(x, y, w, h, props):
    text = "".join('<property name="%s" value="%s"/>' % kv for kv in props.items())
    return ('<object x="%d" y="%d" width="%d" height="%d"><properties>%s</properties></object>'
            % (x * TILE, y * TILE, w * TILE, h * TILE, text))


def group(name, objects):
    return '<objectgroup name="%s">%s</objectgroup>' % (name, "".join(objects))


def write_map(folder, number, width, height, body):
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.0" orientation="orthogonal" width="%d" '
            'height="%d" tilewidth="%d" tileheight="%d">%s</map>\n' % (width, height, TILE, TILE, body))
    with open(os.path.join(folder, "map_%d.tmx" % number), "w", encoding="utf-8") as out:
        out.write(text)


def groups(objects=(), characters=(), flags=()):
    return (group("オブジェクト", objects) + group("キャラクター位置", characters) + group("特殊フラグ", flags))


def main():
    folder = sys.argv[1]
    # Map 1: every layer, group and flag the map data reads, on the game's 40 x 30 grid.
    land = {(x, 20): GID["land"] for x in range(40)}
    land[(0, 0)] = GID["land"]
    gimmicks = {
        (0, 0): GID["big_rock"],
        (5, 0): GID["rock"],
        (2, 1): GID["spring"],
        (6, 3): GID["big_ice"],
        (20, 5): GID["magma"] | FLIP_H,
        (10, 10): GID["bridge"],
        (12, 12): GID["lava"],
        (38, 28): GID["big_magma"],
        (0, 29): GID["treasure"],
    }
    objects = [
        obj(10, 4, 2, 2, {"id": "3", "object_type": "village"}),
        obj(30, 20, 1, 1, {"id": "7", "object_type": "power_spot"}),
        obj(35, 25, 2, 1, {"id": "9", "object_type": "shrine"}),
        obj(1, 27, 1, 1, {"id": "5", "object_type": "village"}),
        obj(3, 27, 1, 1, {"id": "8", "object_type": "castle"}),
    ]
    characters = [obj(15, 15, 3, 1, {"no": "4"})]
    flags = [
        obj(5, 0, 1, 1, {"flag_type": "event_gimmick", "no": "2"}),
        obj(0, 29, 1, 1, {"flag_type": "treasure", "is_visible": "false", "value": "30"}),
        obj(31, 0, 1, 1, {"flag_type": "treasure", "is_visible": "0", "value": "1"}),
        obj(32, 0, 1, 1, {"flag_type": "treasure", "is_visible": "true", "value": "2"}),
        obj(33, 0, 1, 1, {"flag_type": "treasure", "is_visible": "1", "value": "3"}),
        obj(8, 8, 1, 1, {"flag_type": "board", "name": "看板", "text": "ようこそ"}),
        obj(9, 9, 2, 2, {"flag_type": "mission_area", "no": "3"}),
        obj(11, 11, 1, 1, {"flag_type": "tutorial", "no": "6"}),
        obj(13, 13, 1, 1, {"flag_type": "weird", "no": "1"}),
    ]
    write_map(folder, 1, 40, 30,
              tileset() + layer("地面", 40, 30, {(1, 1): 4}) + layer("土地フラグ", 40, 30, land) +
              layer("ギミックフラグ", 40, 30, gimmicks) + groups(objects, characters, flags))
    # Map 2: no data layers, empty groups.
    write_map(folder, 2, 4, 3, tileset() + groups())
    # Broken maps, numbered apart from the run 1, 2.
    write_map(folder, 101, 4, 3, tileset() + layer("ギミックフラグ", 4, 3, {(3, 0): GID["big_ice"]}) + groups())
    write_map(folder, 102, 4, 3, tileset() + layer("ギミックフラグ", 4, 3, {(1, 2): GID["big_rock"]}) + groups())
    write_map(folder, 103, 4, 3, tileset() + layer("土地フラグ", 3, 3, {(0, 0): GID["land"]}) + groups())
    with open(os.path.join(folder, "map_104.tmx"), "w") as out:
        out.write('<?xml version="1.0"?><map width="4" height="3" tilewidth="16" tileheight="16"><layer')
    # A hidden land layer has no node, so its land is not read.
    write_map(folder, 105, 4, 3, tileset() + layer("土地フラグ", 4, 3, {(0, 0): GID["land"]}, visible=False) + groups())
    # Missing groups and objects without their properties are passed over.
    write_map(folder, 106, 4, 3, tileset() + group("オブジェクト", [
        obj(0, 0, 1, 1, {"object_type": "village"}),
        obj(9, 9, 1, 1, {"id": "2", "object_type": "village"}),
        obj(3, 2, 2, 2, {"id": "4", "object_type": "shrine"}),
    ]))


if __name__ == "__main__":
    main()
