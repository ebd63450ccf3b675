#!/usr/bin/python3
"""Drives the running Tidemark app through its accessibility tree (AT-SPI), as a screen-reader user would.

Every control is found by its role and accessible name, pressed through its accessibility action and typed into
after the accessibility layer gave it the focus. One command per call; each polls with a generous timeout, since
the app may start slowly on a loaded machine or a sanitizer build:

  wait-text TEXT [--count N] [--gone] [--prefix]
                                        a showing node named TEXT (at least N of them; --gone: none;
                                        --prefix: a name that starts with TEXT)
  press NAME [--prefix]                 the showing button (or radio button, link...) named NAME
  type NAME TEXT                        replaces the text of the showing field named NAME (a password field
                                        by the group it sits in: Qt Quick leaves it without a name)
  shot NAME                             a screenshot of the whole display as <screenshots>/NAME.png
  dump [--nameless-fails] [--label L]   prints the app's tree; with --nameless-fails exits 1 when any control
                                        that a user operates has no name, listing each
  walk-list NAME WINDOW COUNT           Tab into the list named NAME of the X window titled WINDOW, then the Down
                                        arrow through its COUNT rows and Space on the last: each row must take
                                        the focus (AT-SPI focus events) in order and lie inside the list's area,
                                        and Space must tick the focused row; --escape-closes: then Escape
                                        must close that window
"""
import argparse
import os
import subprocess
import sys
import time

import pyatspi

TIMEOUT = float(os.environ.get("TIDEMARK_DRIVER_TIMEOUT", "90"))
# Roles a user operates: each needs a name a screen reader can speak.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "text", "entry", "password text", "combo box",
    "slider", "spin button", "link", "menu item", "check menu item", "radio menu item", "page tab", "switch",
}
PRESSABLE_ROLES = {"push button", "toggle button", "check box", "radio button", "link", "menu item", "switch"}


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and (app.name or "").lower() == "tidemark":
            return app
    return None


def showing(node):
    """Shown by the app: visible, though perhaps scrolled out of its window's view (still there for a screen
    reader, and pressable)."""
    try:
        return node.getState().contains(pyatspi.STATE_VISIBLE)
    except Exception:
        return False


def walk(node, path=(), depth=0):
    """Yields (node, role, name, path) for the node and every descendant; path holds the ancestors' names."""
    if node is None or depth > 60:
        return
    try:
        role = node.getRoleName()
        name = node.name or ""
        if not name and role == "password text" and path:
            # Qt Quick names no password field: it takes the name of the group it sits in, as a screen reader
            # announces that group when the focus enters it.
            group = path[-1]
            name = group[group.index("'") + 1:-1] if "'" in group else ""
        count = node.childCount
    except Exception:
        return  # gone while walking (a closing popup)
    yield node, role, name, path
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        yield from walk(child, path + (f"{role} '{name}'",), depth + 1)


def nodes():
    app = application()
    return list(walk(app)) if app is not None else []


def poll(what, find):
    deadline = time.monotonic() + TIMEOUT
    while True:
        try:
            found = find()
        except Exception:
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            names = sorted({f"{role}: {name}" for _, role, name, _ in nodes() if name})
            sys.exit(f"FAIL: {what} within {TIMEOUT:.0f} s; showing now:\n  " + "\n  ".join(names))
        time.sleep(0.3)


def matches(name, wanted, prefix):
    return name.startswith(wanted) if prefix else name == wanted


def wait_text(text, count, gone, prefix=False):
    def find():
        hits = [n for n, _, name, _ in nodes() if matches(name, text, prefix) and showing(n)]
        return (not hits) if gone else len(hits) >= count

    poll(f"{'no' if gone else count} x '{text}' showing", find)


def press(name, prefix):
    def find():
        for node, role, node_name, _ in nodes():
            if role in PRESSABLE_ROLES and matches(node_name, name, prefix) and showing(node):
                if node.getState().contains(pyatspi.STATE_ENABLED):
                    return node
        return None

    node = poll(f"an enabled control named '{name}'", find)
    action = node.queryAction()
    names = [action.getName(index).lower() for index in range(action.nActions)]
    for wanted in ("press", "click", "toggle", "activate"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    sys.exit(f"FAIL: '{name}' offers no press action (only {names})")


def type_into(name, text):
    def find():
        for node, role, node_name, path in nodes():
            if not showing(node):
                continue
            if role in {"text", "entry", "password text"} and node_name == name:
                return node, path
        return None

    node, path = poll(f"a field named '{name}'", find)
    # AT-SPI can set a field's text, but not as the user's typing that the form listens to; the keyboard can. The
    # keys go to the X window with the input focus: the field's own window (there is no window manager here).
    title = next((entry[len("frame '"):-1] for entry in path if entry.startswith("frame '")), None)
    if title:
        windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                 capture_output=True, text=True).stdout.split()
        if windows:
            subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], check=False, timeout=30)
    node.queryComponent().grabFocus()
    poll(f"the focus in '{name}'", lambda: node.getState().contains(pyatspi.STATE_FOCUSED))
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "15", "--clearmodifiers", text], check=True)
    # A password field reads back as dots: the form's later steps show whether it took the secret.
    poll(f"'{name}' to hold the typed text",
         lambda: node.getRoleName() == "password text" or node.queryText().getText(0, -1) == text)


def shot(screenshots, name):
    os.makedirs(screenshots, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(screenshots, name + ".png")], check=True)


def dump(label, nameless_fails):
    poll("the app's windows", lambda: len(nodes()) > 5)
    time.sleep(0.5)  # a just-opened window finishes its layout
    nameless = []
    print(f"--- accessibility tree: {label}")
    for node, role, name, path in nodes():
        visible = showing(node)
        print(f"{'  ' * len(path)}{role} '{name}'{'' if visible else ' (hidden)'}")
        if visible and role in CONTROL_ROLES and not name.strip():
            nameless.append(f"{role} without a name, in: {' > '.join(path[1:]) or 'the app'}")
    if nameless and nameless_fails:
        print(f"FAIL: {len(nameless)} control(s) without an accessible name ({label}):", file=sys.stderr)
        for entry in nameless:
            print(f"  {entry}", file=sys.stderr)
        sys.exit(1)


def walk_list(list_name, window, count, escape_closes=False):
    from gi.repository import GLib

    focused = []  # (role, name, inside the list's area, checked) of each focus event, in order

    def extents(node):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    the_list = poll(f"the list '{list_name}'",
                    lambda: next((n for n, role, name, _ in nodes() if role == "list" and name == list_name), None))

    def on_focus(event):
        if not event.detail1:
            return
        try:
            node = event.source
            x, y, w, h = extents(node)
            lx, ly, lw, lh = extents(the_list)
            inside = w > 0 and h > 0 and y >= ly - 1 and y + h <= ly + lh + 1
            checked = node.getState().contains(pyatspi.STATE_CHECKED)
            focused.append((node.getRoleName(), node.name or "", inside, checked))
        except Exception:
            pass

    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{window}$"],
                             capture_output=True, text=True, timeout=30).stdout.split()
    if not windows:
        sys.exit(f"FAIL: no window '{window}'")
    subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], check=False, timeout=30)
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    keys = iter(["Tab"] * 60)
    phase = {"name": "tab", "downs": 0, "deadline": time.monotonic() + TIMEOUT}

    def key(name):
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True, timeout=30)

    def step():
        if time.monotonic() > phase["deadline"]:
            pyatspi.Registry.stop()
            return False
        if phase["name"] == "tab":
            if focused and focused[-1][0] == "list item":
                phase["name"] = "down"
            else:
                try:
                    key(next(keys))
                except StopIteration:
                    pyatspi.Registry.stop()
                    return False
                return True
        if phase["name"] == "down":
            if phase["downs"] < count - 1:
                phase["downs"] += 1
                key("Down")
                return True
            phase["name"] = "space"
            key("space")
            return True
        phase["name"] = "done"
        GLib.timeout_add(800, lambda: pyatspi.Registry.stop() or False)
        return False

    GLib.timeout_add(250, step)
    pyatspi.Registry.start()
    rows = [f for f in focused if f[0] == "list item"]
    names = []
    for row in rows:
        if not names or names[-1] != row[1]:
            names.append(row[1])
    print(f"walk-list: {len(names)} rows took the focus; first {names[:1]}, last {names[-1:]}")
    if len(names) != count:
        sys.exit(f"FAIL: {len(names)} of {count} rows took the focus: {names}")
    outside = [row[1] for row in rows if not row[2]]
    if outside:
        sys.exit(f"FAIL: focused rows outside the list's view: {outside[:5]}")
    last = next((n for n, role, name, _ in nodes() if role == "list item" and name == names[-1]), None)
    was_checked = rows[-1][3]
    if last is None or last.getState().contains(pyatspi.STATE_CHECKED) == was_checked:
        sys.exit("FAIL: Space did not tick or untick the focused row")
    if escape_closes:
        key("Escape")

        def window_gone():
            shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{window}$"],
                                   capture_output=True, text=True, timeout=30).stdout.split()
            return not shown

        poll(f"the window '{window}' closed by Escape", window_gone)
        print(f"walk-list: Escape closed '{window}'")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--screenshots", default=".")
    commands = parser.add_subparsers(dest="command", required=True)
    command = commands.add_parser("wait-text")
    command.add_argument("text")
    command.add_argument("--count", type=int, default=1)
    command.add_argument("--gone", action="store_true")
    command.add_argument("--prefix", action="store_true")
    command = commands.add_parser("press")
    command.add_argument("name")
    command.add_argument("--prefix", action="store_true")
    command = commands.add_parser("type")
    command.add_argument("name")
    command.add_argument("text")
    command = commands.add_parser("shot")
    command.add_argument("name")
    command = commands.add_parser("walk-list")
    command.add_argument("name")
    command.add_argument("window")
    command.add_argument("count", type=int)
    command.add_argument("--escape-closes", action="store_true")
    command = commands.add_parser("dump")
    command.add_argument("--label", default="")
    command.add_argument("--nameless-fails", action="store_true")
    args = parser.parse_args()

    if args.command == "wait-text":
        wait_text(args.text, args.count, args.gone, args.prefix)
    elif args.command == "press":
        press(args.name, args.prefix)
    elif args.command == "type":
        type_into(args.name, args.text)
    elif args.command == "shot":
        shot(args.screenshots, args.name)
    elif args.command == "walk-list":
        walk_list(args.name, args.window, args.count, args.escape_closes)
    elif args.command == "dump":
        dump(args.label, args.nameless_fails)


if __name__ == "__main__":
    main()
