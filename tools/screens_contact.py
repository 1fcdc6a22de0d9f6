#!/usr/bin/env python3
"""Lays out the screen gallery's contact page: index.html in the gallery folder, every screen's PNG in the
order of the gallery's table with its name, group and what it should show (from the <name>.txt beside it)."""
import html
import os
import sys


def main(folder):
    screens = []
    for name in os.listdir(folder):
        if not name.endswith(".txt"):
            continue
        base = name[:-4]
        with open(os.path.join(folder, name), encoding="utf-8") as caption:
            index, group, shows = caption.read().rstrip("\n").split("\t", 2)
        screens.append((int(index), base, group, shows, os.path.exists(os.path.join(folder, base + ".png"))))
    screens.sort()
    cells = []
    for _, base, group, shows, drawn in screens:
        picture = f'<img src="{html.escape(base)}.png" alt="">' if drawn else "<p>(not rendered)</p>"
        cells.append(f'<figure>{picture}<figcaption><b>{html.escape(base)}</b> [{html.escape(group)}]<br>'
                     f'{html.escape(shows)}</figcaption></figure>')
    page = ("<!DOCTYPE html><meta charset=\"utf-8\"><title>Screens</title><style>"
            "body{font-family:sans-serif;background:#333;color:#eee}"
            "figure{display:inline-block;width:330px;margin:8px;vertical-align:top}"
            "img{width:320px;height:480px;border:1px solid #888}</style>"
            f"<h1>Screens ({len(screens)})</h1>" + "\n".join(cells) + "\n")
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as out:
        out.write(page)
    print(f"{len(screens)} screens: {os.path.join(folder, 'index.html')}")


if __name__ == "__main__":
    main(sys.argv[1])
