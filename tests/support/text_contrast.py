#!/usr/bin/python3
"""Checks the text of a running Tidemark window as it is drawn: every showing label of the WINDOW (panel or
preferences)
(found through AT-SPI, its area read from a screenshot of the display) must stand out from what lies behind it by a
contrast ratio of at least 4.5:1. Text fields must be drawn in the scheme (dark or light) too.

  text_contrast.py WINDOW SCHEME SHOT [--press NAME] [--whole WIDTH]

SCHEME is dark or light; SHOT is where the screenshot goes. --press first presses the control named NAME (to open
the preferences) and checks the window that opens; --whole makes the window of that width tall enough for all its
content (labels scrolled out of view are not drawn, so they could not be sampled). Prints one line per section (the labels grouped by their
vertical position) with its lowest ratio; exits 1 when a label falls short or none is found."""
import argparse
import subprocess
import sys
import time

import pyatspi

MINIMUM = 4.5


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and (app.name or "").lower() == "tidemark":
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    try:
        role, count = node.getRoleName(), node.childCount
    except Exception:
        return
    yield node, role
    for index in range(count):
        try:
            yield from walk(node.getChildAtIndex(index), depth + 1)
        except Exception:
            continue


def is_preferences(name):
    return "Preferences" in name or "偏好设置" in name


def window_named(kind):
    """The app's panel window or its preferences window, in either language."""
    app = application()
    if app is None:
        return None
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        name = (window.name or "") if window is not None else ""
        if name.startswith("Tidemark") and is_preferences(name) == (kind == "preferences"):
            return window
    return None


def luminance(rgb):
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def pixels(shot, box):
    x, y, w, h = box
    out = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines()[1:]:
        start = line.find("(")
        if start < 0:
            continue
        values = line[start + 1:line.find(")", start)].split(",")
        found.append(tuple(int(float(v)) for v in values[:3]))
    return found


def check(window_title, scheme, shot):
    deadline = time.monotonic() + 60
    window = None
    while window is None and time.monotonic() < deadline:
        window = window_named(window_title)
        if window is None:
            time.sleep(0.5)
    if window is None:
        sys.exit(f"FAIL: no window '{window_title}'")
    time.sleep(1.0)  # the last frame of a switch
    subprocess.run(["import", "-window", "root", shot], check=True)
    sections = {}
    fields = []
    for node, role in walk(window):
        try:
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except Exception:
            continue
        if box.width < 4 or box.height < 6 or box.x < 0 or box.y < 0:
            continue
        area = (box.x, box.y, box.width, box.height)
        if role in ("text", "password text", "entry"):
            fields.append((node.name or role, area))
            continue
        if role != "label" or not (node.name or "").strip():
            continue
        colours = pixels(shot, area)
        if not colours:
            continue
        background = max(set(colours), key=colours.count)
        best = max(ratio(c, background) for c in colours)
        # Sections by position: a band of 60 pixels of the window.
        band = (box.y - window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y) // 60
        sections.setdefault(band, []).append((best, node.name))
    if not sections:
        sys.exit(f"FAIL: no label of '{window_title}' to sample")
    failed = False
    for band in sorted(sections):
        worst = min(sections[band])
        print(f"{window_title} ({scheme}) section {band}: {len(sections[band])} labels, lowest {worst[0]:.1f}:1 "
              f"('{worst[1][:40]}')")
        if worst[0] < MINIMUM:
            failed = True
            print(f"FAIL: '{worst[1]}' stands out by {worst[0]:.1f}:1 only", file=sys.stderr)
    for name, area in fields:
        colours = pixels(shot, area)
        background = max(set(colours), key=colours.count)
        light = luminance(background) > 0.4
        print(f"{window_title} ({scheme}) field '{name}': {'light' if light else 'dark'} background")
        if light != (scheme == "light"):
            failed = True
            print(f"FAIL: the field '{name}' is not drawn {scheme}", file=sys.stderr)
    if failed:
        sys.exit(1)


def press(name):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        app = application()
        for node, role in (walk(app) if app else []):
            if role in ("push button", "link") and node.name == name:
                node.queryAction().doAction(0)
                return
        time.sleep(0.5)
    sys.exit(f"FAIL: nothing named '{name}' to press")


def make_whole(width):
    """The app's top-level X window WIDTH pixels wide made 1000 high, at the top right of the screen (there is no
    window manager to do it)."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
        for line in tree.splitlines():
            if '("tidemark" "Tidemark")' in line and f" {width}x" in line:
                window = line.split()[0]
                subprocess.run(["xdotool", "windowsize", window, str(width), "1000", "windowmove", window,
                                str(1280 - width), "0"], check=True)
                return
        time.sleep(0.5)
    sys.exit(f"FAIL: no window {width} pixels wide")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("window", choices=["panel", "preferences"])
    parser.add_argument("scheme", choices=["dark", "light"])
    parser.add_argument("shot")
    parser.add_argument("--press")
    parser.add_argument("--whole", type=int)
    args = parser.parse_args()
    if args.press:
        press(args.press)
    if args.whole:
        make_whole(args.whole)
    check(args.window, args.scheme, args.shot)


if __name__ == "__main__":
    main()
