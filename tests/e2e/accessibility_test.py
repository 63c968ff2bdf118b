#!/usr/bin/env python3
"""The installed editor as a screen reader meets it, over AT-SPI on a real display
server, driven by real key and pointer events.

A private session bus is started as the editor's user; the AT-SPI bus comes up on
it on demand, as on a desktop. On that bus an AT-SPI client (atspi_client.py, with
pyatspi as Orca uses it) reads the editor's accessible tree and records the events
it sends, while the keys are pressed through the display server as a user presses
them. Usage: accessibility_test.py x11|wayland BUILD_DIR OUTPUT_DIR SILENT_CLIPBOARD_OWNER
(the last, the built silent_clipboard_owner, serves the X11 run)
"""

import json
import re
import os
import select
import shutil
import subprocess
import sys
import time

from level_files import EMPTY, GOLD, SNAKE, WALL, blank_level, level_bytes
from real_window_test import EDIT, NEEDED, QUIT, SERVERS, CheckFailed, Editor, Run, check
from screens import wait_until

CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_client.py")
# How long the editor may take to send an event after a key: generous, for the
# sanitizer build on a busy machine; a passing check never waits that long.
EVENT_WITHIN = 10

FOCUS_TYPES = ("object:state-changed:focused", "focus:")
RADIO_BUTTONS = ("Mauer", "Gold", "Schlange", "leer")


def pyatspi_python():
    """An interpreter that can import pyatspi: this one, or Debian's, where
    python3-pyatspi installs it."""
    for candidate in dict.fromkeys((sys.executable, "/usr/bin/python3")):
        if os.path.exists(candidate) and subprocess.run(
                [candidate, "-c", "import pyatspi"], capture_output=True).returncode == 0:
            return candidate
    return None


class SessionBus:
    """A session bus of our own, run as the editor's user: its AT-SPI bus, which
    at-spi-bus-launcher starts on the first request, admits only that user."""

    def __init__(self, display, tmp):
        self.ids = getattr(display, "ids", {})
        folder = os.path.join(tmp, "bus")
        os.makedirs(folder, mode=0o700)
        display.own(folder)
        self.address = f"unix:path={folder}/session"
        self.env = dict(display.env, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.env.pop("AT_SPI_BUS_ADDRESS", None)  # never one of the machine's own buses
        if "XDG_RUNTIME_DIR" not in self.env or not self.env["XDG_RUNTIME_DIR"].startswith(tmp):
            self.env["XDG_RUNTIME_DIR"] = folder  # where at-spi-bus-launcher puts its socket
        self.log = open(os.path.join(tmp, "session-bus.log"), "wb")
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nosyslog", f"--address={self.address}"],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT, **self.ids)
        if not wait_until(lambda: os.path.exists(f"{folder}/session") or self.daemon.poll() is not None, 10) \
                or self.daemon.poll() is not None:
            raise RuntimeError(f"dbus-daemon did not start; see {self.log.name}")

    def stop(self):
        # at-spi-bus-launcher, and with it the AT-SPI bus and its registry, end
        # when the session bus they were started from goes away.
        self.daemon.terminate()
        try:
            self.daemon.wait(5)
        except subprocess.TimeoutExpired:
            self.daemon.kill()
            self.daemon.wait()
        self.log.close()


class Client:
    """The AT-SPI client in its own process, as the editor's user."""

    def __init__(self, python, bus, tmp):
        script = os.path.join(tmp, "atspi_client.py")
        shutil.copyfile(CLIENT, script)
        os.chmod(script, 0o644)
        self.log = open(os.path.join(tmp, "atspi-client.log"), "wb")
        self.process = subprocess.Popen([python, "-B", script], env=bus.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.log, **bus.ids)
        self.buffer = b""
        ready = self.read(30)
        if not ready or not ready.get("ready"):
            raise RuntimeError(f"the AT-SPI client did not start; see {self.log.name}")
        self.seen = []  # every event recorded so far

    def read(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return None
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def ask(self, request, timeout=30):
        self.process.stdin.write(json.dumps(request).encode() + b"\n")
        self.process.stdin.flush()
        reply = self.read(timeout)
        if reply is None:
            raise CheckFailed(f"an answer of the AT-SPI client to {request}, saw none")
        if "error" in reply:
            raise CheckFailed(f"an answer of the AT-SPI client to {request}, saw the error {reply['error']}")
        return reply

    def events(self):
        """Every event recorded so far, the new ones fetched."""
        self.seen += self.ask({"cmd": "events", "since": len(self.seen)})["events"]
        return self.seen

    def tree(self):
        return self.ask({"cmd": "tree"})["tree"]

    def text(self, name, role):
        return self.ask({"cmd": "text", "name": name, "role": role})

    def cells(self, name, cells):
        return self.ask({"cmd": "cells", "name": name, "cells": cells})

    def stop(self):
        try:
            self.process.stdin.close()
            self.process.wait(5)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()
        self.log.close()


def walk(node, parent=None):
    """(node, the node it hangs under) for the node and its descendants."""
    yield node, parent
    for child in node["children"]:
        yield from walk(child, node)


def nodes(tree, role=None, name=None):
    return [(n, p) for n, p in walk(tree)
            if (role is None or n["role"] == role) and (name is None or n["name"] == name)]


def the_node(tree, role, name):
    found = nodes(tree, role, name)
    check(len(found) == 1, f"one {role} named {name!r}",
          f"{len(found)}; objects named so: {[(n['role'], n['name']) for n, _ in nodes(tree, name=name)]}")
    return found[0]


def render(node, depth=0):
    """The tree as text, one object a line, for the reader of a failure."""
    text = node["description"] and f" description {node['description']!r}"
    extra = f" table {node['table']}" if node["table"] else ""
    if node["child_count"] != len(node["children"]):  # children it counts but could not give
        extra += f" counting {node['child_count']} children"
    lines = [f"{'  ' * depth}{node['role']} {node['name']!r}{text}{extra} parent {node['parent']!r}"
             f" [{', '.join(node['states'])}]"]
    for child in node["children"]:
        lines += render(child, depth + 1)
    return lines


def is_focus(event, role, name):
    return (event["type"] in FOCUS_TYPES and (event["type"] != "object:state-changed:focused" or event["detail1"] == 1)
            and event["source"] == {"role": role, "name": name} and event["application"] == "leveleditor")


def names_cell(event, cell):
    """A cursor event naming the cell: the table's active descendant, or the cell's focus."""
    if event["application"] != "leveleditor":
        return False
    if event["type"] == "object:active-descendant-changed":
        descendant = event.get("any_data")
        return event["source"]["name"] == "Level" and isinstance(descendant, dict) and descendant["name"] == cell
    return event["type"] in FOCUS_TYPES and event["source"]["name"] == cell \
        and (event["type"] == "focus:" or event["detail1"] == 1)


def wait_for_event(client, since, wanted, expected):
    event = wait_until(lambda: next((e for e in client.events()[since:] if wanted(e)), None), EVENT_WITHIN, 0.1)
    check(event is not None, expected, "no such event (the events seen are listed below)")


def is_announcement(event, text):
    """A message of the editor for screen readers: a notification shown, with the
    text in its labels, in a status bar, so that Orca speaks the text alone
    (without "notification")."""
    return (event["type"] == "object:state-changed:showing" and event["detail1"] == 1
            and event["source"]["role"] == "notification" and event.get("text") == text
            and event.get("container") == "status bar" and event["application"] == "leveleditor")


def wait_for_announcement(client, since, text):
    """Waits for the editor's message `text` among the events from index `since` on."""
    wait_for_event(client, since, lambda e: is_announcement(e, text), f"the message {text!r} announced")


# The focus through the window by real keys: the key pressed (none: the start) and
# the object that must then report the focus.
FOCUS_STEPS = (
    (None, "push button", "Ende"),
    ("Tab", "radio button", "leer"),  # the checked radio button is the group's only tab stop
    ("Up", "radio button", "Schlange"),  # arrows move the check and the focus among them
    ("Tab", "push button", "Speichern"),
    ("Tab", "text", "Levelname"),
    ("Tab", "table", "Level"),
)

# Cells of the start level asked through the table interface: (row, column), name.
CELLS = (
    ((0, 0), "Mauer, Spalte 0, Zeile 0"),
    ((1, 1), "leer, Spalte 1, Zeile 1"),
    ((0, 67), "Mauer, Spalte 67, Zeile 0"),
    ((39, 0), "Mauer, Spalte 0, Zeile 39"),
    ((20, 34), "leer, Spalte 34, Zeile 20"),
    ((39, 67), "Mauer, Spalte 67, Zeile 39"),
)


# The kinds in the order the overview's descriptions count them.
KIND_NAMES = ((WALL, "Mauer"), (GOLD, "Gold"), (SNAKE, "Schlange"), (EMPTY, "leer"))


def counts_text(grid):
    """What a level holds, as the overview tells it: each kind's number of cells,
    with the dot between thousands of German."""
    return ", ".join(f"{sum(1 for k in grid.values() if k == kind):,}".replace(",", ".") + f" {name}"
                     for kind, name in KIND_NAMES)


def overview_levels():
    """The level files of the overview's check: file name, the bytes written."""
    second, third = blank_level(), blank_level()
    for c in range(4, 21):
        for r in range(4, 13):
            second[c, r] = GOLD
    second[30, 30] = SNAKE
    for c in range(1, 67):
        for r in range(1, 21):
            third[c, r] = WALL
    third[40, 30] = SNAKE
    third[41, 30] = SNAKE
    third[10, 35] = GOLD
    return (("Level001.lvl", blank_level()), ("Level002.lvl", second), ("Level003.lvl", third))


def list_items(list_node):
    return [n for n, _ in walk(list_node) if n["role"] == "list item"]


def main():
    # Without the display server (as on a Debian package builder) there is nothing
    # to test on: skip, as the real-window test does.
    missing = [program for program in NEEDED[sys.argv[1]] + ["dbus-daemon"] if not shutil.which(program)]
    if missing:
        print(f"SKIP: {', '.join(missing)} not installed, no {sys.argv[1]} display server or bus to test on")
        sys.exit(77)
    server, build_dir, output_dir = SERVERS[sys.argv[1]], sys.argv[2], sys.argv[3]
    silent_owner = sys.argv[4]
    os.makedirs(output_dir, exist_ok=True)
    python = pyatspi_python()
    if python is None:
        print("FAIL no Python that can import pyatspi (scripts/install-deps installs python3-pyatspi)")
        return 1
    run = Run(server, build_dir, output_dir)
    bus = client = None
    trees = {}

    def tree():
        trees["last"] = client.tree()
        return trees["last"]

    def checked(name, body):
        """run.check, and on a failure the tree and the events the check saw."""
        failed, since = run.failed, len(client.events())
        run.check(name, body)
        if run.failed > failed:
            try:
                print("     the accessible tree:\n" + "\n".join("       " + line for line in render(tree())))
            except Exception as error:
                print(f"     the accessible tree could not be read: {error}")
            print("     the events seen:")
            for event in client.events()[since:] or ["(none)"]:
                print(f"       {event}")

    def start():
        run.editor = Editor(run.display, run.program, run.workdir("session"),
                            {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "DBUS_SESSION_BUS_ADDRESS": bus.address,
                             "AT_SPI_BUS_ADDRESS": ""})  # empty: Qt asks the session bus for it
        top = wait_until(lambda: next((n for n in tree()["children"] if n["name"] == "Form1"), None), EVENT_WITHIN)
        check(top is not None, "the application leveleditor with a top level named Form1 on the AT-SPI bus",
              [(n["role"], n["name"]) for n in trees["last"]["children"]])

    def top_level_is_a_window():
        top = next(n for n in tree()["children"] if n["name"] == "Form1")
        check(top["role"] == "frame", "Form1 reported as a window (frame)", top["role"])
        check(top["description"], "a description of Form1", "none")

    def panel_is_a_named_panel():
        _, panel = the_node(tree(), "push button", "Ende")
        check(panel["role"] == "panel", "the panel holding Ende reported as a panel, not a window",
              f"{panel['role']} {panel['name']!r}")
        check(panel["name"], "a name of the panel", "none")

    def radio_buttons_in_group():
        t = tree()
        groups = nodes(t, name="Objekte")
        check(len(groups) == 1, "one object named Objekte", [(n["role"], n["name"]) for n, _ in groups])
        for label in RADIO_BUTTONS:
            button, parent = the_node(t, "radio button", label)
            check(parent["name"] == "Objekte", f"the radio button {label} among the children of Objekte",
                  f"it is a child of {parent['role']} {parent['name']!r}")
            check(button["parent"] == "Objekte", f"the radio button {label} reporting Objekte as its parent",
                  repr(button["parent"]))

    def edit_box_named():
        the_node(tree(), "text", "Levelname")
        # One run of attributes over the whole name from each offset: Orca reads
        # a selected text run by run, and dropped the last character of runs
        # that end where they start.
        box = client.text("Levelname", "text")
        check("error" not in box, "the text of the edit box", box.get("error"))
        length = len(box["text"])
        check(length > 0 and box["runs"] == [[0, length]] * length,
              f"one attribute run over the whole name {box['text']!r} from each offset", box["runs"])

    def push_buttons():
        t = tree()
        for label in ("Ende", "Speichern"):
            the_node(t, "push button", label)

    def drawing_area_is_a_table():
        area, _ = the_node(tree(), "table", "Level")
        check(area["description"], "a description of the drawing area", "none")
        check("Orca+F11" in area["description"] and "F1 " in area["description"],
              "the description naming F1 and Orca's key for reading one cell", area["description"])
        check("focusable" in area["states"], "the drawing area focusable", area["states"])
        check(area["table"] == {"rows": 40, "columns": 68}, "a table of 40 rows and 68 columns", area["table"])

    def cells_named():
        answer = client.cells("Level", [list(cell) for cell, _ in CELLS])
        for (cell, name), seen in zip(CELLS, answer["cells"]):
            check(seen is not None and seen["name"] == name, f"cell (row {cell[0]}, column {cell[1]}) named {name!r}",
                  seen)

    def focus_step(key, role, name):
        def body():
            since = len(client.events()) if key else 0  # at the start: from the editor's first event
            if key:
                run.display.key(key)
            wait_for_event(client, since, lambda e: is_focus(e, role, name),
                           f"a focus event of the {role} {name!r}")
        return body

    def cursor_moves_right():
        since = len(client.events())
        run.display.key("Right")
        wait_for_event(client, since, lambda e: names_cell(e, "leer, Spalte 2, Zeile 1"),
                       "an event of the cursor naming 'leer, Spalte 2, Zeile 1'")

    def space_paints_cursor_cell():
        run.display.key("space")
        wanted = "Schlange, Spalte 2, Zeile 1"
        cell = wait_until(lambda: client.cells("Level", [[1, 2]])["cells"][0]["name"] == wanted, EVENT_WITHIN, 0.1)
        check(cell, f"the cell (row 1, column 2) named {wanted!r}", client.cells("Level", [[1, 2]])["cells"][0])

    def shapes_told():
        """A fill, an edge, a chosen kind, a marked corner, an outline and an undo,
        each told once as Orca speaks it: the kind and the number of cells."""
        for key, text in (("Down", None), ("f", "Schlange: 2507 Zellen"), ("Home", None), ("Left", "Rand"),
                          ("2", "Gold gewählt"), ("m", "Ecke: Mauer, Spalte 0, Zeile 2"), ("Right", None),
                          ("Right", None), ("o", "Gold: 3 Zellen"), ("ctrl+z", "Rückgängig: 3 Zellen")):
            since = len(client.events())
            run.display.key(key)
            if text:
                wait_for_announcement(client, since, text)

    def set_keys_told():
        """What the keys of a set of levels did, told as Orca speaks it."""
        for key, text in (("shift+h", "Links und rechts gespiegelt"), ("shift+v", "Oben und unten gespiegelt"),
                          ("ctrl+n", "Neuer Level Level002"), ("ctrl+s", "Level002 gespeichert"),
                          ("ctrl+Page_Up", "Kein vorheriger Level im Ordner")):
            since = len(client.events())
            run.display.key(key)
            wait_for_announcement(client, since, text)

    def selection_told():
        """A selection made from the keyboard and a replacement inside it, each told
        once as Orca speaks it: the selection's size and place, the kinds and the
        number of cells."""
        for key, text in (("m", "Ecke: leer, Spalte 2, Zeile 2"), ("Right", None), ("Down", None),
                          ("a", "Auswahl: 2 × 2 Zellen, Spalte 2, Zeile 2"),
                          ("e", "leer ersetzt durch Gold: 4 Zellen"), ("Escape", "Auswahl aufgehoben")):
            since = len(client.events())
            run.display.key(key)
            if text:
                wait_for_announcement(client, since, text)

    def zoom_told():
        """The zoom keys, each told once as Orca speaks it; Ctrl+0 goes back to the
        start's size for the checks after this one."""
        for key, text in (("ctrl+KP_Add", "Zoom 200 %"), ("ctrl+minus", "Zoom 100 %"),
                          ("ctrl+shift+j", "Zoom 100 %, dem Fenster angepasst"), ("ctrl+0", "Zoom 100 %")):
            since = len(client.events())
            run.display.key(key)
            wait_for_announcement(client, since, text)

    def help_read_line_by_line():
        """F1: the help is a text with the keyboard in it; Down moves its caret to the
        next line, which holds one key with what it does, as Orca reads it; Tab
        reaches "Schließen"; Escape closes the help and the level has the keyboard
        again."""
        since = len(client.events())
        run.display.key("F1")
        wait_for_event(client, since, lambda e: is_focus(e, "text", "Tasten und Gesten"),
                       "a focus event of the help's text Tasten und Gesten")
        since = len(client.events())
        run.display.key("Down")
        line = ("Maustaste im Level: malt die Zelle mit der gewählten Art; Ziehen mit der linken Taste malt jede "
                "Zelle auf dem Weg")
        wait_for_event(client, since, lambda e: e["type"] == "object:text-caret-moved"
                       and e["source"]["name"] == "Tasten und Gesten" and e.get("line") == line,
                       f"the caret on the line {line!r}")
        since = len(client.events())
        run.display.key("Tab")
        wait_for_event(client, since, lambda e: is_focus(e, "push button", "Schließen"),
                       "a focus event of the push button Schließen")
        since = len(client.events())
        run.display.key("Escape")
        wait_for_event(client, since, lambda e: is_focus(e, "table", "Level"), "the level's focus back")

    def silent_clipboard_owner_told():
        """X11: Ctrl+V on the drawing area while another program holds the clipboard
        and never answers for it shows the error box, which says so."""
        text = "Einfügen: die Zwischenablage antwortet nicht."
        owner = run.display.hold_clipboard_silently(silent_owner)
        try:
            run.display.key("ctrl+v")
            # The editor answers AT-SPI once the paste has given up waiting.
            said = wait_until(lambda: nodes(tree(), "label", text), EVENT_WITHIN, 0.2)
        finally:
            owner.end()
        run.editor.dismiss_box()  # whatever it says: the checks after this one need the window
        check(said, f"a label {text!r} in the error box", "none")

    def context_menu_in_german():
        """A popup menu is no child of the application in Qt's tree: it is read, as
        a screen reader reads it, from the focus event of the entry Down selects."""
        since = len(client.events())
        run.editor.click(*EDIT, button=3)
        try:
            run.display.key("Down")
            wait_for_event(client, since, lambda e: e["type"] in FOCUS_TYPES and e["source"]["role"] == "menu item",
                           "a focus event of an entry of the edit box's context menu")
            entries = [name.split("\t")[0] for name in next(
                e["menu"] for e in client.events()[since:] if e["source"]["role"] == "menu item")]
            check("Alles auswählen" in entries and not {"Undo", "Select All"} & set(entries),
                  "the entries in German, 'Alles auswählen' among them", entries)
        finally:
            since = len(client.events())
            run.display.key("Escape")
        wait_for_event(client, since, lambda e: is_focus(e, "text", e["source"]["name"]),
                       "the focus back on the edit box after Escape closed the menu")

    def quit_button_ends_with_zero():
        run.editor.click(*QUIT)
        status = run.editor.wait_exit()
        check(status == 0, "exit status 0 after Ende", status)

    def kept_levels_told_at_the_next_start():
        """The next editor, in the same state folder, tells once how many unsaved
        levels the ended one kept; Ctrl+Shift+T opens the newest, told too."""
        waiting = re.compile(r"(1 nicht gespeicherter Level wartet; Strg\+Umschalt\+T öffnet ihn|"
                             r"\d+ nicht gespeicherte Level warten; Strg\+Umschalt\+T öffnet den neuesten)$")

        def told_waiting(event):
            return is_announcement(event, event.get("text")) and waiting.match(event.get("text") or "")
        since = len(client.events())
        run.editor = Editor(run.display, run.program, run.workdir("next-session"),
                            {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "DBUS_SESSION_BUS_ADDRESS": bus.address,
                             "AT_SPI_BUS_ADDRESS": ""})
        wait_for_event(client, since, told_waiting, "the kept levels told")
        opened = len(client.events())
        run.display.key("ctrl+shift+t")
        wait_for_event(client, opened, lambda e: is_announcement(e, e.get("text"))
                       and (e.get("text") or "").startswith("Aufbewahrter Level "), "the reopened level told")
        told = [e["text"] for e in client.events()[since:] if told_waiting(e)]
        check(len(told) == 1, "the kept levels told once", told)
        run.editor.click(*QUIT)
        check(run.editor.wait_exit() == 0, "exit status 0 after Ende", "another")

    def overview_read_by_a_screen_reader():
        """Ctrl+G: the overview is a list named after the folder, each level file a
        list item named by its level and described by its cells' counts, the edited
        one marked so and focused; a file that is no level says why. Each Right
        speaks the one item it moves to; Return opens the current level, which the overview then
        marks as the edited one; Escape closes the overview."""
        folder = run.workdir("overview")
        levels = overview_levels()
        for name, grid in levels:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(level_bytes(grid))
        with open(os.path.join(folder, "short.lvl"), "wb") as f:
            f.write(bytes(100))
        for name in os.listdir(folder):
            run.display.own(os.path.join(folder, name))
        run.editor = Editor(run.display, run.program, folder,
                            {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "DBUS_SESSION_BUS_ADDRESS": bus.address,
                             "AT_SPI_BUS_ADDRESS": ""}, args=["Level001.lvl"])
        since = len(client.events())
        run.display.key("ctrl+g")
        windows = run.display.windows(run.editor.process.pid, "Übersicht", timeout=EVENT_WITHIN)
        check(windows, "a window titled Übersicht after Ctrl+G", "no such window")
        run.display.activate(windows[0])
        counts = {name[:-len(".lvl")]: counts_text(grid) for name, grid in levels}
        expected = [("Level001", f"in Bearbeitung: {counts['Level001']}"), ("Level002", counts["Level002"]),
                    ("Level003", counts["Level003"]), ("short", "Kein Level: 100 Bytes; ein Level hat 10880")]
        found = {}

        def the_list():
            lists = [n for n, _ in walk(tree()) if n["role"] == "list" and n["name"].startswith("Levels in")]
            found["lists"] = lists
            found["items"] = [(n["name"], n["description"]) for n in list_items(lists[0])] if len(lists) == 1 else []
            return found["items"] == expected
        # The pictures are read after the list shows: "wird gelesen" until then.
        wait_until(the_list, EVENT_WITHIN, 0.2)
        check(len(found["lists"]) == 1, "one list named Levels in ...",
              [(n["role"], n["name"]) for n in found["lists"]])
        check(found["lists"][0]["name"] == f"Levels in {folder}", f"the list named 'Levels in {folder}'",
              repr(found["lists"][0]["name"]))
        check(found["items"] == expected, f"the list items, named and described so: {expected}", found["items"])

        def item_focus(name):
            return lambda e: is_focus(e, "list item", name)
        wait_for_event(client, since, item_focus("Level001"), "a focus event of the list item Level001")
        moved = len(client.events())
        run.display.key("Right")
        wait_for_event(client, moved, item_focus("Level002"), "a focus event of the list item Level002 after Right")
        again = len(client.events())
        run.display.key("Right")
        wait_for_event(client, again, item_focus("Level003"), "a focus event of the list item Level003 after Right")
        # The second move's event ends what the first move told: one event of
        # each focus type, of Level002's item, and nothing of any other item.
        end = next(i for i, e in enumerate(client.events()) if i >= again and item_focus("Level003")(e))
        told = [e for e in client.events()[moved:end] if e["type"] in FOCUS_TYPES and e["application"] == "leveleditor"
                and (e["type"] == "focus:" or e["detail1"] == 1)]
        sources = [(e["type"], e["source"]["role"], e["source"]["name"]) for e in told]
        check(sources and all(s[1:] == ("list item", "Level002") for s in sources)
              and len(sources) == len(set(sources)),
              "the first Right telling the focus of the list item Level002 once, and of nothing else", sources)
        run.display.key("Return")

        def marked():
            items = [(n["name"], n["description"]) for n, _ in walk(tree())
                     if n["role"] == "list item" and n["name"] in ("Level001", "Level003")]
            found["marked"] = items
            return items == [("Level001", counts["Level001"]), ("Level003", f"in Bearbeitung: {counts['Level003']}")]
        check(wait_until(marked, EVENT_WITHIN, 0.2), "after Return Level003 marked as edited and Level001 no more",
              found["marked"])
        run.display.key("Escape")
        closed = wait_until(lambda: not run.display.windows(run.editor.process.pid, "Übersicht", timeout=0),
                            EVENT_WITHIN)
        check(closed, "the overview closed by Escape", "it is still open")
        run.display.activate(run.editor.window)
        run.editor.click(*QUIT)
        check(run.editor.wait_exit() == 0, "exit status 0 after Ende", "another")

    started = time.monotonic()
    try:
        bus = SessionBus(run.display, run.tmp)
        client = Client(python, bus, run.tmp)
        checked("the editor on the AT-SPI bus", start)
        for name, body in () if run.failed else (  # without the editor on the bus the rest says nothing
                ("the top level a window named Form1", top_level_is_a_window),
                ("the panel a named panel", panel_is_a_named_panel),
                ("the radio buttons inside the group Objekte", radio_buttons_in_group),
                ("the edit box named Levelname", edit_box_named),
                ("the push buttons Ende and Speichern", push_buttons),
                ("the drawing area a focusable table named Level", drawing_area_is_a_table),
                ("the cells named by kind, column and row", cells_named),
                *((f"{key or 'at the start'}: focus on {name}", focus_step(key, role, name))
                  for key, role, name in FOCUS_STEPS),
                ("Right: the cursor names its new cell", cursor_moves_right),
                ("Space: the cursor's cell painted and named Schlange", space_paints_cursor_cell),
                ("shapes told by kind and number of cells", shapes_told),
                ("the keys of a set of levels told", set_keys_told),
                ("a selection and a replacement told", selection_told),
                ("the zoom told", zoom_told),
                ("the help read line by line", help_read_line_by_line),
                *((("Ctrl+V from a silent clipboard owner: the box says so", silent_clipboard_owner_told),)
                  if run.display.name == "x11" else ()),
                ("the context menu in German", context_menu_in_german),
                ("Ende ends with status 0", quit_button_ends_with_zero),
                ("kept levels told at the next start", kept_levels_told_at_the_next_start),
                ("the overview read by a screen reader", overview_read_by_a_screen_reader)):
            checked(name, body)
    finally:
        if client:
            client.stop()
        if bus:
            bus.stop()
        run.close()
    print(f"{run.passed} passed, {run.failed} failed in {time.monotonic() - started:.1f} s")
    return 1 if run.failed else 0


if __name__ == "__main__":
    sys.exit(main())
