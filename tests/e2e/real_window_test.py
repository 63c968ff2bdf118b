#!/usr/bin/env python3
"""Drives the installed leveleditor on a real display server with real input events.

The same checks run on either display server, chosen by the first argument: "x11"
(Xvfb with openbox, see x11_server.py) or "wayland" (headless sway, see
wayland_server.py). The build is installed into a temporary prefix; the display
server is started once for the whole run. Each check is a function of its own
(the test_ functions below, run in the order they are written): it starts its own
editor in a fresh working directory, with a folder of kept levels of its own,
makes there whatever it needs (painted cells, level files) and ends its editors,
so that it can run alone and a failure of one never changes what another sees.
The editor is used only through the display server: its pointer and keyboard, its
screenshots and its list of windows.

Usage: real_window_test.py x11|wayland BUILD_DIR OUTPUT_DIR SILENT_CLIPBOARD_OWNER [-k WORDS]...
(the last, the built silent_clipboard_owner, serves the X11 run: see
test_paste_from_a_silent_clipboard_owner). Each -k runs only the checks whose
name or function name contains WORDS, ignoring case; without -k all run. One
check alone, for example:
  python3 -B tests/e2e/real_window_test.py x11 build build/tests/e2e/output \\
      build/tests/e2e/silent_clipboard_owner -k "kill -9"
`real_window_test.py --list [x11|wayland] [-k WORDS]` prints the checks, with
their function names, without starting anything.
"""

import argparse
import contextlib
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

from level_files import COLUMNS, EMPTY, GOLD, ROWS, SNAKE, WALL, blank_level, level_bytes
from screens import COVERED, Screenshot, wait_until
from wayland_server import WaylandServer
from x11_server import X11Server

SERVERS = {"x11": X11Server, "wayland": WaylandServer}

CELL = 10
BLACK, RED, YELLOW = (0, 0, 0), (255, 0, 0), (255, 255, 0)
BLUE, GREEN, WHITE = (0, 0, 255), (0, 128, 0), (255, 255, 255)
PREVIEW_GREY = (128, 128, 128)  # every other pixel of a preview's squares
COLOURS = {WALL: (BLACK, RED), GOLD: (BLACK, YELLOW), SNAKE: (BLUE, GREEN), EMPTY: (WHITE, WHITE)}
# How long a change may take to reach the screen when nothing else happens.
SHOWN_WITHIN = 0.5
# How long a condition may take to come true on a machine busy with other work,
# such as builds beside the test: only a check that fails waits that long.
PATIENCE = 20

PICTURE_W, PICTURE_H = 688, 433  # the drawing area

# Centres of the controls, in client coordinates (the panel starts at y 433).
PANEL_Y = 433
RADIO = {WALL: (40, PANEL_Y + 36), GOLD: (40, PANEL_Y + 56), SNAKE: (40, PANEL_Y + 80), EMPTY: (40, PANEL_Y + 100)}
EDIT = (284, PANEL_Y + 62)
SAVE = (284, PANEL_Y + 92)
QUIT = (636, PANEL_Y + 40)
LONGEST_NAME = 20  # no level name typed here is longer
REST = (450, PANEL_Y + 110)  # nothing there reacts to the pointer


class CheckFailed(Exception):
    pass


def check(condition, expected, seen):
    if not condition:
        raise CheckFailed(f"expected {expected}, saw {seen}")


class Editor:
    """One run of the installed editor, driven through the display server."""

    def __init__(self, display, program, workdir, extra_env=None, args=(), activate=True, started=None):
        """`started`, where given, is a list this editor is added to as soon as its
        process runs: so that it is ended even where its window never shows."""
        self.display = display
        self.log_path = os.path.join(os.path.dirname(workdir), os.path.basename(workdir) + ".log")
        with open(self.log_path, "wb") as log:
            self.process = display.start(program, workdir, extra_env or {}, log, args)
        if started is not None:
            started.append(self)
        found = display.windows(self.process.pid, "Form1", timeout=20)
        if not found:
            raise CheckFailed("expected a visible window titled Form1, saw none")
        self.window = found[0]
        if activate:  # not while a modal box holds the focus: it would never be granted
            display.activate(self.window)
        self.origin = self.geometry()[:2]

    def geometry(self):
        return self.display.geometry(self.window)

    def screen_point(self, x, y):
        return self.origin[0] + x, self.origin[1] + y

    def move_to(self, x, y):
        self.display.move_pointer(*self.screen_point(x, y))

    def press(self, x, y, button=1):
        self.move_to(x, y)
        self.display.button_down(button)

    def click(self, x, y, button=1):
        self.press(x, y, button)
        self.display.button_up(button)

    def drag(self, start, end, button=1):
        """A drag that jumps from start to end in one pointer move."""
        self.press(*start, button)
        self.move_to(*end)
        self.display.button_up(button)

    def type_level_name(self, name):
        """Replaces the level name. The old one is deleted key by key: selecting it
        would hand it to the primary selection, which Qt's Wayland plugin keeps
        until the process ends (a leak the sanitizer build reports)."""
        self.click(*EDIT)
        self.display.key("End")
        self.display.key("BackSpace", times=LONGEST_NAME)
        self.display.type_text(name)

    def pixel(self, shot, x, y):
        return shot.pixel(self.origin[0] + x, self.origin[1] + y)

    def first_painted(self, scale=1, timeout=PATIENCE):
        """Waits until the window shows the start picture, the walls of its corners;
        returns that screenshot."""
        def painted():
            shot = self.display.screenshot()
            corners = ((5 * scale, 5 * scale), (675 * scale, 5 * scale), (5 * scale, 395 * scale),
                       (675 * scale, 395 * scale))
            return shot if all(self.pixel(shot, *p) in (RED, COVERED) for p in corners) else None
        shot = wait_until(painted, timeout)
        check(shot is not None, "the start picture painted", "no red walls in the corners")
        return shot

    def settle(self, timeout=PATIENCE):
        """Waits until two screenshots in a row show the same drawing area: what was
        done to it before has reached the screen. (Only the area is compared: a
        blinking text cursor elsewhere never rests.)"""
        last = [None]

        def picture():
            shot = self.display.screenshot()
            x, y = self.origin
            row = shot.width * 3
            return b"".join(shot.raw[(y + dy) * row + x * 3:(y + dy) * row + (x + PICTURE_W) * 3]
                            for dy in range(PICTURE_H))

        def same():
            current = picture()
            agree = current == last[0]
            last[0] = current
            return agree
        check(wait_until(same, timeout, interval=0.1), "the drawing area at rest", "it kept changing")

    def area_picture(self, shot):
        """The grid's 680 x 400 pixels of the drawing area, as RGB bytes."""
        x, y = self.origin
        row = shot.width * 3
        return b"".join(shot.raw[(y + dy) * row + x * 3:(y + dy) * row + (x + COLUMNS * CELL) * 3]
                        for dy in range(ROWS * CELL))

    def wait_exit(self, timeout=PATIENCE):
        """The exit status; with what the program printed when it is not 0, and
        when the program is still running, what tells why (see still_running)."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return self.still_running(timeout)
        if status != 0:
            return f"{status}, {self.printed()}"
        return status

    def printed(self):
        with open(self.log_path, errors="replace") as log:
            return f"the program printed:\n{log.read()[-3000:]}"

    def still_running(self, waited):
        """Why a program that was asked to end is still running: with its window
        still shown, the request did not reach it or was refused; with the window
        gone, the program hangs while ending, and where its threads wait says where."""
        shown = self.display.windows(self.process.pid, "Form1", timeout=0)
        return (f"the program still running {waited} s later, its window "
                f"{'still shown' if shown else 'gone'}; {self.printed()}\n{thread_stacks(self.process.pid)}")

    def dismiss_box(self):
        """Waits for the message box titled leveleditor and closes it with Return."""
        boxes = self.display.windows(self.process.pid, "leveleditor")
        check(boxes, "a message box titled leveleditor", "no such window")
        self.display.activate(boxes[0])
        self.display.key("Return")
        gone = wait_until(lambda: not self.display.windows(self.process.pid, "leveleditor", timeout=0), PATIENCE)
        check(gone, "the box closed by the Return key", "it is still open")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def thread_stacks(pid):
    """Where each thread of a running process is: gdb's backtraces."""
    try:
        result = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all backtrace 15"],
                                capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"no backtraces: {error}"
    threads = result.stdout.partition("\nThread ")
    return "its threads:\nThread " + threads[2] if threads[2] else f"no backtraces: {result.stderr.strip()}"


def square_mismatch(editor, shot, cell, kind, scale=1, preview=False):
    """Where the cell's square differs from the kind's ring and fill, or None; as a
    `preview`, every other pixel of the fill is grey. Pixels the pointer covers are
    left out; most of the square must be seen."""
    outline, fill = COLOURS[kind]
    left, top = cell[0] * CELL * scale, cell[1] * CELL * scale
    seen = 0
    for dy in range(CELL * scale):
        for dx in range(CELL * scale):
            ring = dx < scale or dy < scale or dx >= (CELL - 1) * scale or dy >= (CELL - 1) * scale
            marked = preview and (dx // scale + dy // scale) % 2 == 1
            want = outline if ring else PREVIEW_GREY if marked else fill
            got = editor.pixel(shot, left + dx, top + dy)
            if got is COVERED:
                continue
            seen += 1
            if got != want:
                return f"pixel ({left + dx}, {top + dy}) {got} instead of {want}"
    if seen * 2 < (CELL * scale) ** 2:
        return "the square hidden behind the pointer"
    return None


def shown_within(editor, cells_and_kinds, timeout=SHOWN_WITHIN, preview=False):
    """Takes screenshots, and nothing else, until every listed cell shows its kind's
    square (as a `preview`, see square_mismatch) or `timeout` has passed: returns the last screenshot and, where squares
    were still wrong then, what the first three of them showed (else None). A
    screenshot is no input event: the editor must show the squares by itself. The
    pointer stays where it is."""
    last = {}

    def all_match():
        shot = last["shot"] = editor.display.screenshot()
        last["problems"] = [f"cell {cell}: {p}" for cell, kind in cells_and_kinds
                            if (p := square_mismatch(editor, shot, cell, kind, preview=preview))]
        return not last["problems"]

    wait_until(all_match, timeout)
    return last["shot"], "; ".join(last["problems"][:3]) or None


def expect_squares(editor, cells_and_kinds, timeout=PATIENCE):
    """Waits until every listed cell shows its kind's square; returns the screenshot.
    The pointer is moved out of the way first, onto an empty part of the panel."""
    last = {}
    editor.move_to(*REST)

    def all_match():
        shot = editor.display.screenshot()
        for cell, kind in cells_and_kinds:
            problem = square_mismatch(editor, shot, cell, kind)
            if problem:
                last["problem"] = f"cell {cell}: {problem}"
                last["shot"] = shot
                return None
        return shot

    shot = wait_until(all_match, timeout)
    check(shot is not None, "every painted cell in its kind's colours", last.get("problem"))
    return shot


def paint_kind(editor, kind):
    editor.click(*RADIO[kind])


class Run:
    """What the checks of one run share: the installed program, the display server,
    the run's temporary folder; and the tally of the checks."""

    def __init__(self, server, build_dir, output_dir, silent_owner=None):
        self.output_dir = output_dir
        self.silent_owner = silent_owner
        self.passed = self.failed = 0
        # An editor that several checks share (accessibility_test.py starts one);
        # killed at the end of the run.
        self.editor = None
        # The editors the running check started, killed where still running once the
        # check is over (see start_editor).
        self.editors = []
        self.tmp = tempfile.mkdtemp(prefix=f"leveleditor-e2e-{server.name}-")
        # The editor may run as another user (see wayland_server.py): it needs to
        # reach the installed program and its working directories.
        os.chmod(self.tmp, 0o755)
        prefix = os.path.join(self.tmp, "prefix")
        self.program = os.path.join(prefix, "bin", "leveleditor")
        try:
            subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
            self.display = server(self.tmp)
            self.lvl = os.path.join(prefix, "bin", "lvl")
            # Unsaved levels that the editors keep go to a folder of this run's own.
            self.display.env["XDG_STATE_HOME"] = self.workdir("state")
        except BaseException:
            # What the display server printed while failing to start, for the reader.
            self.keep_logs(glob.glob(os.path.join(self.tmp, "*.log")), server.name)
            shutil.rmtree(self.tmp, ignore_errors=True)
            raise

    def workdir(self, name):
        path = os.path.join(self.tmp, name)
        os.makedirs(path)
        # Whatever the umask: the editor uses a folder of kept levels only where
        # nobody but its owner may write it.
        os.chmod(path, 0o755)
        self.display.own(path)
        return path

    def start_editor(self, workdir, extra_env=None, args=(), activate=True):
        """Starts an editor for the running check, which Run.check kills where it is
        still running once the check is over; with its log kept where the check fails."""
        return Editor(self.display, self.program, workdir, extra_env, args, activate, started=self.editors)

    @contextlib.contextmanager
    def second_display(self, size):
        """A display server of the run's kind with a screen of `size` device pixels,
        for the running check; stopped when the check leaves it."""
        folder = os.path.join(self.tmp, f"display-{size[0]}x{size[1]}")
        os.makedirs(folder)
        os.chmod(folder, 0o755)
        display = type(self.display)(folder, size)
        display.env["XDG_STATE_HOME"] = self.display.env["XDG_STATE_HOME"]
        try:
            yield display
        finally:
            for editor in self.editors:
                if editor.display is display:
                    editor.kill()
            display.stop()
            self.keep_logs(glob.glob(os.path.join(folder, "*.log")) if self.failed else [])

    def keep_logs(self, logs, server_name=None):
        """Copies the logs into the output folder; returns where they went."""
        kept = []
        for log in logs:
            if os.path.exists(log):
                kept.append(os.path.join(self.output_dir,
                                         f"{server_name or self.display.name}-{os.path.basename(log)}"))
                shutil.copy(log, kept[-1])
        return kept

    def check(self, name, body):
        started = time.monotonic()
        failed = False
        try:
            body()
            self.passed += 1
            print(f"PASS {name} ({time.monotonic() - started:.1f} s)")
        except Exception as error:  # any failure of a check is reported, the run goes on
            self.failed += 1
            failed = True
            shot_path = os.path.join(self.output_dir, f"{self.display.name}-{name.replace(' ', '_')}.png")
            try:
                self.display.screenshot().save_png(shot_path)
            except Exception:
                shot_path = "(no screenshot)"
            detail = str(error) if isinstance(error, CheckFailed) else traceback.format_exc()
            print(f"FAIL {name}: {detail}\n     screenshot: {shot_path}")
        finally:  # after the screenshot of a failure, which shows them
            for editor in self.editors:
                editor.kill()
            if failed:  # what the check's editors printed, complete now that they ended
                logs = self.keep_logs(dict.fromkeys(editor.log_path for editor in self.editors))
                if logs:
                    print(f"     logs: {', '.join(logs)}")
            self.editors.clear()

    def close(self):
        if self.editor:
            self.editor.kill()
        self.display.stop()
        if self.failed:  # what all editors and the display server printed, for the reader
            self.keep_logs(glob.glob(os.path.join(self.tmp, "*.log")))
        shutil.rmtree(self.tmp, ignore_errors=True)


# The programs each display server's run needs; where one is missing (a Debian
# package builder has none of them) the test skips with status 77.
NEEDED = {"x11": ["Xvfb", "openbox", "xdotool", "import", "convert"],
          "wayland": ["sway", "swaymsg", "wayvnc", "grim", "convert"]}


# Helpers of the checks.

def fresh_editor(run, workdir, extra_env=None, args=()):
    """Starts an editor in `workdir` and waits for its start picture, the pointer
    resting on the panel."""
    e = run.start_editor(workdir, extra_env, args)
    e.move_to(*REST)
    e.first_painted()
    return e


def quit_editor(e):
    """Ends the editor with "Ende": it must end with status 0."""
    e.click(*QUIT)
    status = e.wait_exit()
    check(status == 0, "exit status 0 after Ende", status)


def first_level():
    """The model of what the first checks paint into a blank level, one after the
    other (see paint_first_level)."""
    grid = blank_level()
    grid[2, 3] = WALL
    for c in range(3, 61):
        grid[c, 10] = WALL
    for i in range(26):
        grid[5 + i, 12 + i] = GOLD
    grid[60, 30] = SNAKE
    grid[0, 0] = EMPTY
    return grid


def paint_first_level(e):
    """Paints first_level() into the editor's blank level with the gestures of the
    first checks: a wall by a right click, a row of walls and a diagonal of gold by
    fast drags, a snake cell by a right press, the top-left border wall emptied.
    Returns the model once the window shows every painted cell."""
    paint_kind(e, WALL)
    e.click(25, 35, button=3)  # cell (2, 3)
    e.drag((35, 105), (605, 105))  # cells (3, 10) to (60, 10)
    paint_kind(e, GOLD)
    e.drag((55, 125), (305, 375))  # cells (5, 12) to (30, 37)
    paint_kind(e, SNAKE)
    e.click(600, 300, button=3)  # cell (60, 30)
    paint_kind(e, EMPTY)
    e.click(5, 5)  # cell (0, 0)
    grid, blank = first_level(), blank_level()
    expect_squares(e, [(cell, kind) for cell, kind in grid.items() if kind != blank[cell]])
    return grid


def saved_level():
    """The model of the level the first checks save last, as Level004: the first
    level with a wall at (20, 20)."""
    grid = first_level()
    grid[20, 20] = WALL
    return grid


def painted_level_folder(run, name):
    """A working folder `name` holding painted.lvl, the saved_level(): written as a
    save of the first checks leaves it, writable by the editor's user (which saves
    it back), and dated 1970 so that a save shows in the file's time."""
    folder = run.workdir(name)
    path = os.path.join(folder, "painted.lvl")
    with open(path, "wb") as f:
        f.write(level_bytes(saved_level()))
    os.chmod(path, 0o666)  # the editor may run as another user and saves it back
    os.utime(path, (1, 1))  # so that the save back shows in the file's time
    return folder, path


def expect_file(workdir, path, grid):
    """Waits until `path` in `workdir` holds the level file of `grid`."""
    full = os.path.join(workdir, path)
    wait_until(lambda: os.path.exists(full) and os.path.getsize(full) == 10880, PATIENCE)
    check(os.path.exists(full), f"{path} in the working directory", sorted(os.listdir(workdir)))
    with open(full, "rb") as f:
        data = f.read()
    expected = level_bytes(grid)
    if data != expected:
        first = next(i for i in range(min(len(data), len(expected))) if data[i] != expected[i]) \
            if len(data) == len(expected) else None
        raise CheckFailed(f"{path} with the painted level's {len(expected)} bytes, saw {len(data)} bytes"
                          f" differing first at byte {first}")


def press_shows_without_later_event(run, kind, cell, release):
    """A press, or a whole click, on a cell of a fresh editor; then nothing more
    happens, and within a short while a screenshot must show the cell's square. The
    pointer rests on the square's bottom-right pixel, where it covers least of it."""
    e = fresh_editor(run, run.workdir("click" if release else "press"))
    paint_kind(e, kind)
    e.move_to(*REST)
    e.settle()
    point = (cell[0] * CELL + CELL - 1, cell[1] * CELL + CELL - 1)
    if release:
        e.click(*point)
    else:
        e.press(*point)
    shot, problem = shown_within(e, [(cell, kind)])
    # Kept for a person to look at what the check saw, pointer and all.
    action = "click" if release else "press"
    shot.save_png(os.path.join(run.output_dir, f"{run.display.name}-{action}-no-later-event.png"),
                  region=e.geometry())
    if not release:
        run.display.button_up(1)
    check(problem is None, f"the square of {cell} within {SHOWN_WITHIN} s of the press, with no later event",
          problem)
    quit_editor(e)


def start_past_open_error(run, folder, file):
    """Starts the editor on a file that is no level, closes the error box and
    waits for the window's first picture."""
    e = run.start_editor(folder, args=[file], activate=False)
    e.dismiss_box()
    run.display.activate(e.window)
    e.move_to(*REST)
    e.first_painted()
    return e


def lvl_render(run, path):
    """The grid's pixels as lvl render draws the level file at `path`."""
    render = os.path.join(run.tmp, "render.ppm")
    subprocess.run([run.lvl, "render", path, render], check=True)
    with open(render, "rb") as f:
        return Screenshot.from_ppm(f.read()).raw


def kept_files(state):
    folder = os.path.join(state, "leveleditor")
    return sorted(n for n in os.listdir(folder) if n.endswith(".kept")) if os.path.isdir(folder) else []


def file_bytes(path):
    wait_until(lambda: os.path.exists(path) and os.path.getsize(path) == 10880, PATIENCE)
    with open(path, "rb") as f:
        return f.read()


def reopen_after_kill(run, folder, state, stroke):
    """The next start after a kill: Ctrl+Shift+T brings the stroke back."""
    e = run.start_editor(folder, {"XDG_STATE_HOME": state})
    e.move_to(*REST)
    e.first_painted()
    run.display.key("ctrl+shift+t")
    expect_squares(e, stroke)
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


def kept_levels(state):
    """The kept levels of a state folder, each as (name, level file bytes)."""
    levels = []
    for name in kept_files(state):
        with open(os.path.join(state, "leveleditor", name), "rb") as f:
            data = f.read()
        header, _, rest = data.partition(b"\n")
        if header != b"leveleditor kept level 2":
            continue
        counted = []
        for _ in range(2):  # the level name, then its file's name
            length, _, rest = rest.partition(b"\n")
            counted.append(rest[:int(length)])
            rest = rest[int(length):]
        sign, _, rest = rest.partition(b"\n")
        levels.append((counted[0].decode(errors="replace"), rest[10880:] if sign == b"+" else rest))
    return levels


def differing_cells(level, expected):
    """The cells (column, row) in which two level files differ."""
    return [(i // 4 % 68, i // 4 // 68) for i in range(0, 10880, 4) if level[i:i + 4] != expected[i:i + 4]]


def write_level(run, path, grid):
    """A level file that the editor's user owns, as one it saved itself."""
    with open(path, "wb") as f:
        f.write(level_bytes(grid))
    run.display.own(path)


def shows_level_file(run, editor, path):
    """Waits until the drawing area is what lvl render draws of the file."""
    expected = lvl_render(run, path)
    editor.move_to(*REST)
    shown = wait_until(lambda: editor.area_picture(run.display.screenshot()) == expected, PATIENCE)
    check(shown, f"the window showing {os.path.basename(path)} as lvl render draws it", "another picture")


def flood(grid, start, kind):
    """The model of a fill: every cell reachable from `start` through edge
    neighbours of its code takes `kind`."""
    old, pending, seen = grid[start], [start], {start}
    while pending:
        c, r = pending.pop()
        grid[c, r] = kind
        for n in ((c - 1, r), (c + 1, r), (c, r - 1), (c, r + 1)):
            if n in grid and n not in seen and grid[n] == old:
                seen.add(n)
                pending.append(n)


def rectangle(grid, a, b, kind, outline=False):
    (left, right), (top, bottom) = sorted((a[0], b[0])), sorted((a[1], b[1]))
    for c in range(left, right + 1):
        for r in range(top, bottom + 1):
            if not outline or c in (left, right) or r in (top, bottom):
                grid[c, r] = kind


def centre(cell):
    return cell[0] * CELL + CELL // 2, cell[1] * CELL + CELL // 2


def shape_drag(e, modifiers, start, end, check_shown=()):
    """A left drag from cell `start` to cell `end` with `modifiers` held, as a
    user makes it. Where `check_shown` lists cells and kinds, they must show on
    the screen while the button is still held."""
    for modifier in modifiers:
        e.display.hold(modifier, True)
    e.press(*centre(start))
    e.move_to(*centre(end))
    if check_shown:
        problem = shown_within(e, check_shown, timeout=PATIENCE, preview=True)[1]
        check(problem is None, "the rectangle shown while it is dragged", problem)
    e.display.button_up(1)
    for modifier in reversed(modifiers):
        e.display.hold(modifier, False)


def region_text(grid, a, b):
    """The text of the cells between corners a and b as a copy puts it on the
    clipboard: a line of # $ S . for each row."""
    signs = {WALL: "#", GOLD: "$", SNAKE: "S", EMPTY: "."}
    return "".join("".join(signs[grid[c, r]] for c in range(a[0], b[0] + 1)) + "\n"
                   for r in range(a[1], b[1] + 1)).encode()


# The checks, in the order a run makes them: (name printed after PASS or FAIL,
# function, the display servers it runs on).
CHECKS = []


def named(name, servers=tuple(SERVERS)):
    """Registers the function below as the check `name`."""
    def register(function):
        CHECKS.append((name, function, servers))
        return function
    return register


@named("start picture and size")
def test_start_picture_and_size(run):
    e = run.start_editor(run.workdir("start"))
    x, y, width, height = e.geometry()
    check((width, height) == (688, 559), "a client area of 688 x 559", f"{width} x {height}")
    e.move_to(*REST)
    shot = e.first_painted()
    for point, colour in (((0, 0), BLACK), ((5, 5), RED), ((15, 15), WHITE), ((9, 15), BLACK),
                          ((679, 399), BLACK), ((675, 395), RED), ((680, 200), WHITE), ((687, 432), WHITE),
                          ((300, 400), WHITE), ((300, 432), WHITE)):
        check(e.pixel(shot, *point) == colour, f"pixel {point} {colour}", e.pixel(shot, *point))
    quit_editor(e)


@named("right-button wall")
def test_right_click_wall(run):
    e = fresh_editor(run, run.workdir("right-button"))
    paint_kind(e, WALL)
    e.click(25, 35, button=3)
    expect_squares(e, [((2, 3), WALL)])
    quit_editor(e)


@named("fast drags leave no gaps")
def test_fast_drags_leave_no_gaps(run):
    e = fresh_editor(run, run.workdir("fast-drags"))
    paint_kind(e, WALL)
    e.drag((35, 105), (605, 105))  # cells (3, 10) to (60, 10) in one pointer move
    row = [((c, 10), WALL) for c in range(3, 61)]
    paint_kind(e, GOLD)
    e.drag((55, 125), (305, 375))  # cells (5, 12) to (30, 37): the diagonal
    diagonal = [((5 + i, 12 + i), GOLD) for i in range(26)]
    expect_squares(e, row + diagonal)
    quit_editor(e)


@named("moves without the left button")
def test_moves_without_button_change_nothing(run):
    e = fresh_editor(run, run.workdir("moves"))
    paint_kind(e, SNAKE)
    before = run.display.screenshot()
    for x in range(100, 600, 37):
        e.move_to(x, 250)
    e.drag((600, 300), (100, 300), button=3)  # a right-button drag: only its press paints
    shot = expect_squares(e, [((60, 30), SNAKE)])
    changed = [(x, y) for y in range(0, 400, 5) for x in range(0, 680, 5)
               if COVERED not in (e.pixel(shot, x, y), e.pixel(before, x, y))
               and e.pixel(shot, x, y) != e.pixel(before, x, y) and not (600 <= x < 610 and 300 <= y < 310)]
    check(not changed, "no pixel changed but the pressed cell's", f"changes at {changed[:5]}")
    quit_editor(e)


@named("empty over a border wall")
def test_empty_over_border_wall(run):
    e = fresh_editor(run, run.workdir("empty-border"))
    paint_kind(e, EMPTY)
    e.click(5, 5)
    expect_squares(e, [((0, 0), EMPTY)])
    quit_editor(e)


@named("save under default and typed names")
def test_save_default_and_typed_names(run):
    """The first level, painted, saved under the default name and a typed one."""
    workdir = run.workdir("save-names")
    e = fresh_editor(run, workdir)
    grid = paint_first_level(e)
    e.click(*SAVE)
    expect_file(workdir, "Level001.lvl", grid)
    e.type_level_name("Level002")
    e.click(*SAVE)
    expect_file(workdir, "Level002.lvl", grid)
    quit_editor(e)


@named("failed save box, then editing goes on")
def test_failed_save_shows_box_and_editing_goes_on(run):
    """The first level, painted; a save into a missing folder shows the box, then
    painting and saving go on."""
    workdir = run.workdir("failed-save")
    e = fresh_editor(run, workdir)
    grid = paint_first_level(e)
    e.type_level_name("fehlt/Level003")
    e.click(*SAVE)
    boxes = run.display.windows(e.process.pid, "leveleditor")
    check(boxes, "a message box titled leveleditor", "no such window")
    check(not os.path.exists(os.path.join(workdir, "fehlt")), "nothing written", os.listdir(workdir))
    run.display.activate(boxes[0])
    run.display.key("Return")
    gone = wait_until(lambda: not run.display.windows(e.process.pid, "leveleditor", timeout=0), PATIENCE)
    check(gone, "the box closed by the Return key", "it is still open")
    paint_kind(e, WALL)
    e.click(205, 205)
    grid[20, 20] = WALL
    expect_squares(e, [((20, 20), WALL)])
    e.type_level_name("Level004")
    e.click(*SAVE)
    expect_file(workdir, "Level004.lvl", grid)
    quit_editor(e)


@named("a press shows with no later event")
def test_press_shows_without_later_event(run):
    press_shows_without_later_event(run, GOLD, (40, 5), release=False)


@named("a click shows with no later event")
def test_click_shows_without_later_event(run):
    press_shows_without_later_event(run, WALL, (42, 5), release=True)


@named("the end of a fast drag shows with no later event")
def test_drag_end_shows_without_later_event(run):
    """A fast left drag, the button still held at its end and nothing more
    happening: within a short while a screenshot shows the whole stroke."""
    e = fresh_editor(run, run.workdir("drag-end"))
    paint_kind(e, SNAKE)
    e.move_to(*REST)
    e.settle()
    e.press(45, 155)  # cells (4, 15) to (50, 15), in steps of 90 pixels
    for x in range(135, 510, 90):
        e.move_to(x, 155)
    end = (509, 159)
    e.move_to(*end)
    stroke = [((c, 15), SNAKE) for c in range(4, 51)]
    _, problem = shown_within(e, stroke)
    run.display.button_up(1)
    check(problem is None, f"the whole stroke within {SHOWN_WITHIN} s of its last move, with no later event",
          problem)
    quit_editor(e)


@named("screenshot of a painted level")
def test_painted_level_screenshot(run):
    """A picture of the window with walls, gold and a snake, for the documentation:
    what the checks before this one paint, one after the other, with the level
    named Level004, and then a short snake."""
    e = fresh_editor(run, run.workdir("screenshot"))
    paint_first_level(e)
    paint_kind(e, WALL)
    e.click(205, 205)  # cell (20, 20)
    e.type_level_name("Level004")
    paint_kind(e, GOLD)
    e.click(409, 59)  # cell (40, 5)
    paint_kind(e, WALL)
    e.click(429, 59)  # cell (42, 5)
    paint_kind(e, SNAKE)
    e.drag((45, 155), (509, 159))  # cells (4, 15) to (50, 15)
    expect_squares(e, [((20, 20), WALL), ((40, 5), GOLD), ((42, 5), WALL)] +
                   [((c, 15), SNAKE) for c in range(4, 51)])
    e.drag((405, 305), (455, 305))  # a snake: the kind is still Schlange
    expect_squares(e, [((c, 30), SNAKE) for c in range(40, 46)])
    run.display.move_pointer(0, 0)  # off the window, out of the picture
    e.settle()
    shot = run.display.screenshot()
    name = "screenshot.png" if run.display.name == "x11" else f"screenshot-{run.display.name}.png"
    shot.save_png(os.path.join(run.output_dir, name), region=e.geometry())
    quit_editor(e)


@named("Ende ends with status 0")
def test_quit_button_ends_with_zero(run):
    """Ende on a level painted and not saved."""
    e = fresh_editor(run, run.workdir("ende"))
    paint_kind(e, SNAKE)
    e.drag((405, 305), (455, 305))  # cells (40, 30) to (45, 30)
    expect_squares(e, [((c, 30), SNAKE) for c in range(40, 46)])
    e.click(*QUIT)
    status = e.wait_exit()
    check(status == 0, "exit status 0 after Ende", status)


@named("opens a level given as argument")
def test_opens_level_given_as_argument(run):
    """The level the first checks save last, opened from the command line: the
    window shows exactly what lvl render draws of the same file."""
    folder, path = painted_level_folder(run, "opened")
    render = os.path.join(run.tmp, "painted.ppm")
    subprocess.run([run.lvl, "render", path, render], check=True)
    with open(render, "rb") as f:
        expected = Screenshot.from_ppm(f.read()).raw
    e = run.start_editor(folder, args=["painted.lvl"])
    e.move_to(*REST)
    e.settle()
    shown = e.area_picture(run.display.screenshot())
    check(shown == expected, "the window's picture equal to lvl render's, pixel for pixel",
          f"{sum(a != b for a, b in zip(shown, expected))} differing bytes")
    quit_editor(e)


@named("Speichern writes the opened level back")
def test_save_writes_the_opened_level_back(run):
    """The level of the check before, opened from the command line and saved."""
    folder, path = painted_level_folder(run, "written-back")
    with open(path, "rb") as f:
        opened = f.read()
    e = run.start_editor(folder, args=["painted.lvl"])
    shows_level_file(run, e, path)
    e.click(*SAVE)
    saved = wait_until(lambda: os.path.getmtime(path) > 1, PATIENCE)
    check(saved, "painted.lvl saved", "its time unchanged")
    with open(path, "rb") as f:
        check(f.read() == opened, "painted.lvl saved back with the same bytes", "other bytes")
    check(sorted(os.listdir(folder)) == ["painted.lvl"], "no other file written", sorted(os.listdir(folder)))
    quit_editor(e)


@named("a stroke undone and redone")
def test_stroke_undo_and_redo(run):
    """In the level of the checks before, opened from the command line: a stroke,
    Ctrl+Z: the screenshot is the one before, pixel for pixel; Ctrl+Shift+Z brings
    the stroke back."""
    folder, path = painted_level_folder(run, "undo")
    e = run.start_editor(folder, args=["painted.lvl"])
    shows_level_file(run, e, path)
    e.move_to(*REST)
    e.settle()
    before = e.area_picture(run.display.screenshot())
    paint_kind(e, GOLD)
    e.drag((105, 205), (405, 205))  # cells (10, 20) to (40, 20)
    stroke = [((c, 20), GOLD) for c in range(10, 41)]
    expect_squares(e, stroke)
    run.display.key("ctrl+z")
    check(wait_until(lambda: e.area_picture(run.display.screenshot()) == before, PATIENCE),
          "the picture before the stroke after Ctrl+Z", "another picture")
    run.display.key("ctrl+shift+z")
    expect_squares(e, stroke)
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


@named("a bad file: the box, then Level001")
def test_bad_file_shows_box_then_level001(run):
    """A file that is no level: the box, and then the blank level under
    Level001, so that saving cannot replace the file."""
    folder = run.workdir("bad")
    bad = os.path.join(folder, "kurz.lvl")
    with open(bad, "wb") as f:
        f.write(b"\x09\x00\x00\x00" * 100)
    e = start_past_open_error(run, folder, "kurz.lvl")
    e.click(*SAVE)
    saved = os.path.join(folder, "Level001.lvl")
    wait_until(lambda: os.path.exists(saved) and os.path.getsize(saved) == 10880, PATIENCE)
    with open(saved, "rb") as f:
        check(f.read() == level_bytes(blank_level()), "the blank level saved as Level001.lvl", "other bytes")
    with open(bad, "rb") as f:
        check(f.read() == b"\x09\x00\x00\x00" * 100, "kurz.lvl unchanged", "it changed")
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


@named("painting from the keyboard")
def test_keyboard_painting(run):
    """Tab to the drawing area, an arrow and Space paint a cell, Shift+Right five
    times a line; the cursor shows while the area has the focus, and once the
    focus is elsewhere the window shows exactly what lvl render draws of the
    saved file."""
    folder = run.workdir("keyboard")
    e = run.start_editor(folder)
    e.move_to(*REST)
    e.first_painted()
    paint_kind(e, GOLD)
    e.click(*EDIT)
    run.display.key("Tab")
    run.display.key("Right")
    run.display.key("space")
    run.display.key("shift+Right", times=5)
    line = [((c, 1), GOLD) for c in range(2, 8)]
    shot = expect_squares(e, line[:-2])  # the cursor's rings lie over the last two
    # The cursor around cell (7, 1): a black ring 2 pixels out, a white one 1 pixel out.
    for point, colour in (((68, 8), BLACK), ((69, 9), WHITE), ((81, 21), BLACK), ((80, 20), WHITE)):
        check(e.pixel(shot, *point) == colour, f"the cursor's pixel {point} {colour}", e.pixel(shot, *point))
    e.click(*SAVE)  # the focus goes to the button, the cursor goes
    saved = os.path.join(folder, "Level001.lvl")
    wait_until(lambda: os.path.exists(saved) and os.path.getsize(saved) == 10880, PATIENCE)
    keyboard_grid = blank_level()
    for cell, kind in line:
        keyboard_grid[cell] = kind
    with open(saved, "rb") as f:
        check(f.read() == level_bytes(keyboard_grid), "the painted line saved", "other bytes")
    render = os.path.join(run.tmp, "keyboard.ppm")
    subprocess.run([run.lvl, "render", saved, render], check=True)
    with open(render, "rb") as f:
        expected = Screenshot.from_ppm(f.read()).raw
    e.move_to(*REST)
    shown = wait_until(lambda: e.area_picture(run.display.screenshot()) == expected, PATIENCE)
    check(shown, "without the focus, the picture of the saved file and no cursor", "another picture")
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


@named("closing the window ends with status 0")
def test_closing_window_ends_with_zero(run):
    e = run.start_editor(run.workdir("closing"))
    run.display.close(e.window)
    status = e.wait_exit()
    check(status == 0, "exit status 0 after closing the window", status)


@named("window identity for desktops")
def test_identity_for_desktops(run):
    e = run.start_editor(run.workdir("identity"))
    problem = run.display.identity_problem(e.window)
    check(problem is None, "what desktops need to show our launcher's name and icon", problem)
    e.click(*QUIT)
    e.wait_exit()


@named("doubled scale stays exact")
def test_doubled_scale_stays_exact(run):
    e = run.start_editor(run.workdir("hidpi"), {"QT_SCALE_FACTOR": "2"})
    e.move_to(*REST)
    shot = e.first_painted(scale=2)
    for cell in ((0, 0), (67, 39), (34, 0)):
        problem = square_mismatch(e, shot, cell, WALL, scale=2)
        check(problem is None, f"wall {cell} drawn as 20 x 20 exact device pixels", problem)
    check(e.pixel(shot, 30, 30) == WHITE, "white inside", e.pixel(shot, 30, 30))
    run.display.close(e.window)
    status = e.wait_exit()
    check(status == 0, "exit status 0", status)


def yellow_box(e, shot):
    """The smallest rectangle (left, top, right, bottom, exclusive) of the window's
    client area holding every pixel of a gold square's fill; None where none shows."""
    x0, y0, width, height = e.geometry()
    xs, ys = [], []
    for y in range(height):
        row = shot.raw[((y0 + y) * shot.width + x0) * 3:((y0 + y) * shot.width + x0 + width) * 3]
        for x in range(width):
            if row[x * 3:x * 3 + 3] == bytes(YELLOW):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


@named("a 1366 x 768 screen at scale 2 holds the window")
def test_small_screen_at_scale_two(run):
    """At QT_SCALE_FACTOR=2 on a 1366 x 768 screen the whole window, its frame
    included, is on the screen at its first showing, the level whole at 10 device
    pixels a cell; Ctrl+Plus makes the cells 20 pixels; a click then paints the
    cell under the pointer, and Speichern writes what was painted."""
    with run.second_display((1366, 768)) as display:
        folder = run.workdir("small-screen")
        e = Editor(display, run.program, folder, {"QT_SCALE_FACTOR": "2"}, started=run.editors)
        x, y, width, height = e.geometry()
        left, right, top, bottom = display.frame(e.window)
        outer = (x - left, y - top, x + width + right, y + height + bottom)
        check(outer[0] >= 0 and outer[1] >= 0 and outer[2] <= 1366 and outer[3] <= 768,
              "the framed window within the 1366 x 768 screen", outer)
        panel_top = height // 2 - 126  # logical pixels
        rest = (2 * REST[0], 2 * (panel_top + REST[1] - PANEL_Y))
        e.move_to(*rest)
        e.first_painted(scale=1)  # the walls at 10 device pixels a cell
        e.click(2 * 200, 2 * 150)  # the focus in the level; "leer" paints nothing new
        display.key("2")  # Gold
        e.click(345, 205)  # the cell (34, 20) at 10 pixels a cell
        # Ctrl+Plus; through wayvnc, whose plus reaches no key Qt reads as plus,
        # the keypad's.
        display.key("ctrl+plus" if display.name == "x11" else "ctrl+KP_Add")
        e.move_to(*rest)
        def zoomed_square():
            box = yellow_box(e, display.screenshot())
            return box if box and (box[2] - box[0], box[3] - box[1]) == (16, 16) else None
        box = wait_until(zoomed_square, PATIENCE)
        check(box is not None, "one gold square with a fill of 16 x 16 device pixels", yellow_box(e, display.screenshot()))
        # The cell to the right of it: its square begins 20 pixels further on.
        e.click(box[0] - 2 + 20 + 10, box[1] - 2 + 10)
        grid = blank_level()
        grid[34, 20] = grid[35, 20] = GOLD
        e.click(2 * SAVE[0], 2 * (panel_top + SAVE[1] - PANEL_Y))  # Speichern
        saved = os.path.join(folder, "Level001.lvl")
        wait_until(lambda: os.path.exists(saved) and file_bytes(saved) == level_bytes(grid), PATIENCE)
        check(os.path.exists(saved) and file_bytes(saved) == level_bytes(grid), "Speichern wrote the two gold cells",
              differing_cells(file_bytes(saved), level_bytes(grid)) if os.path.exists(saved) else "no file")
        display.close(e.window)
        check(e.wait_exit() == 0, "exit status 0", "another")


@named("mouse painting shows no cursor, then Space paints")
def test_mouse_then_space(run):
    """Painting with the mouse shows no cursor: the window is what lvl render
    draws of the saved level. Space then paints the cursor's cell, the clicked
    one moved by an arrow, and never presses "Ende"."""
    folder = run.workdir("space")
    e = run.start_editor(folder)
    e.first_painted()
    paint_kind(e, GOLD)
    e.click(205, 105)  # cell (20, 10)
    painted = blank_level()
    painted[20, 10] = GOLD
    expect_squares(e, [((20, 10), GOLD)])
    e.click(*SAVE)
    check(file_bytes(os.path.join(folder, "Level001.lvl")) == level_bytes(painted), "the click saved",
          "other bytes")
    e.click(205, 105)  # the focus back in the level, as a user paints on
    e.move_to(*REST)
    e.settle()
    shown = e.area_picture(run.display.screenshot())
    expected = lvl_render(run, os.path.join(folder, "Level001.lvl"))
    check(shown == expected, "the window's picture equal to lvl render's, no cursor",
          f"{sum(a != b for a, b in zip(shown, expected))} differing bytes")
    run.display.key("Right")
    run.display.key("space")
    painted[21, 10] = GOLD
    check(e.process.poll() is None, "the editor still running after Space", "it ended")
    os.remove(os.path.join(folder, "Level001.lvl"))
    e.click(*SAVE)  # the focus leaves the level, and the cursor with it
    check(file_bytes(os.path.join(folder, "Level001.lvl")) == level_bytes(painted), "the click and Space saved",
          "other bytes")
    expect_squares(e, [((20, 10), GOLD), ((21, 10), GOLD)])
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


@named("Ende keeps the level, Ctrl+Shift+T brings it back")
def test_ende_then_reopen(run):
    """Paint, name, "Ende": the next start is blank; Ctrl+Shift+T brings the
    level back under its name, and "Speichern" writes it; then nothing is kept."""
    folder, state = run.workdir("reopen"), run.workdir("reopen-state")
    e = run.start_editor(folder, {"XDG_STATE_HOME": state})
    e.first_painted()
    paint_kind(e, SNAKE)
    e.drag((105, 305), (205, 305))  # cells (10, 30) to (20, 30)
    stroke = [((c, 30), SNAKE) for c in range(10, 21)]
    expect_squares(e, stroke)
    e.type_level_name("Level042")
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")
    check(len(kept_files(state)) == 1, "one kept level after Ende", kept_files(state))

    e = run.start_editor(folder, {"XDG_STATE_HOME": state})
    e.move_to(*REST)
    e.first_painted()
    expect_squares(e, [((c, 30), EMPTY) for c in range(10, 21)])
    run.display.key("ctrl+shift+t")
    expect_squares(e, stroke)
    e.click(*SAVE)
    painted = blank_level()
    for c in range(10, 21):
        painted[c, 30] = SNAKE
    check(file_bytes(os.path.join(folder, "Level042.lvl")) == level_bytes(painted), "Level042.lvl saved",
          sorted(os.listdir(folder)))
    check(wait_until(lambda: not kept_files(state), PATIENCE), "nothing kept after the save", kept_files(state))
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")
    check(not kept_files(state), "nothing kept after Ende of a saved level", kept_files(state))


@named("kill -9 keeps the level")
def test_kill_then_reopen(run):
    """Paint, a kill -9 once the level is kept: the next start brings it back."""
    folder, state = run.workdir("killed"), run.workdir("killed-state")
    e = run.start_editor(folder, {"XDG_STATE_HOME": state})
    e.first_painted()
    paint_kind(e, GOLD)
    e.drag((305, 105), (305, 205))  # cells (30, 10) to (30, 20)
    stroke = [((30, r), GOLD) for r in range(10, 21)]
    expect_squares(e, stroke)
    painted = blank_level()
    for r in range(10, 21):
        painted[30, r] = GOLD
    check(wait_until(lambda: any(level == level_bytes(painted) for _, level in kept_levels(state)), PATIENCE),
          "the level kept within a second", "nothing kept")
    e.kill()
    reopen_after_kill(run, folder, state, stroke)


@named("kill -9 in the middle of a drag keeps it")
def test_kill_in_the_middle_of_a_drag(run):
    """A drag still held is kept as it goes: a kill -9 before the release loses
    at most the last second, and the next start brings the stroke back."""
    folder, state = run.workdir("held"), run.workdir("held-state")
    e = run.start_editor(folder, {"XDG_STATE_HOME": state})
    e.first_painted()
    paint_kind(e, WALL)
    stroke = [((c, 15), WALL) for c in range(10, 21)]
    painted = blank_level()
    for c in range(10, 21):
        painted[c, 15] = WALL
    e.press(105, 155)  # cell (10, 15), the button held from here on
    try:
        for column in range(11, 21):
            e.move_to(column * 10 + 5, 155)
        # The picture is not looked at here: that moves the pointer out of the
        # way, which with the button held would paint on.
        kept = wait_until(lambda: any(level == level_bytes(painted) for _, level in kept_levels(state)), PATIENCE)
        check(kept, "the held stroke kept before the release",
              [differing_cells(level, level_bytes(painted)) for _, level in kept_levels(state)])
        e.kill()
    finally:
        run.display.button_up(1)
    reopen_after_kill(run, folder, state, stroke)


@named("no save lands by surprise")
def test_no_save_lands_by_surprise(run):
    """Beside an existing Level001.lvl a start takes Level002; once another program
    has written Level002.lvl, Ctrl+S writes nothing and says so in a box, and the
    next Ctrl+S replaces it."""
    folder = run.workdir("surprise")
    theirs = blank_level()
    theirs[3, 3] = GOLD
    write_level(run, os.path.join(folder, "Level001.lvl"), theirs)
    e = run.start_editor(folder)
    e.first_painted()
    paint_kind(e, SNAKE)
    e.click(105, 105)
    ours = blank_level()
    ours[10, 10] = SNAKE
    expect_squares(e, [((10, 10), SNAKE)])
    other = blank_level()
    other[5, 5] = WALL
    write_level(run, os.path.join(folder, "Level002.lvl"), other)
    e.click(105, 105)  # the level has the keyboard: Ctrl+S is the window's
    run.display.key("ctrl+s")
    e.dismiss_box()
    check(file_bytes(os.path.join(folder, "Level002.lvl")) == level_bytes(other), "Level002.lvl left as it was",
          "replaced")
    run.display.key("ctrl+s")
    saved = wait_until(lambda: file_bytes(os.path.join(folder, "Level002.lvl")) == level_bytes(ours), PATIENCE)
    check(saved, "the second Ctrl+S replaces Level002.lvl", "not replaced")
    check(file_bytes(os.path.join(folder, "Level001.lvl")) == level_bytes(theirs), "Level001.lvl never touched",
          "changed")
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


@named("a failed open never replaces a level")
def test_failed_open_never_replaces(run):
    """A file that is no level, where Level001.lvl exists: after the box,
    "Speichern" writes Level002.lvl and leaves both files alone."""
    folder = run.workdir("no-surprise")
    first = blank_level()
    first[3, 3] = GOLD
    with open(os.path.join(folder, "Level001.lvl"), "wb") as f:
        f.write(level_bytes(first))
    with open(os.path.join(folder, "kaputt.lvl"), "wb") as f:
        f.write(b"text\n")
    e = start_past_open_error(run, folder, "kaputt.lvl")
    e.click(*SAVE)
    check(file_bytes(os.path.join(folder, "Level002.lvl")) == level_bytes(blank_level()),
          "the blank level saved as Level002.lvl", sorted(os.listdir(folder)))
    with open(os.path.join(folder, "Level001.lvl"), "rb") as f:
        check(f.read() == level_bytes(first), "Level001.lvl unchanged", "it changed")
    with open(os.path.join(folder, "kaputt.lvl"), "rb") as f:
        check(f.read() == b"text\n", "kaputt.lvl unchanged", "it changed")
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


@named("names as a user means them")
def test_names_as_meant(run):
    """A name ending in .lvl is that file; an empty name is refused with the box."""
    folder = run.workdir("names")
    e = run.start_editor(folder)
    e.first_painted()
    e.type_level_name("Doppelt.lvl")
    e.click(*SAVE)
    file_bytes(os.path.join(folder, "Doppelt.lvl"))
    check(sorted(os.listdir(folder)) == ["Doppelt.lvl"], "Doppelt.lvl alone", sorted(os.listdir(folder)))
    e.type_level_name("")
    e.click(*SAVE)
    e.dismiss_box()
    check(sorted(os.listdir(folder)) == ["Doppelt.lvl"], "nothing written for the empty name",
          sorted(os.listdir(folder)))
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


@named("a set of levels from the keyboard")
def test_set_of_levels_from_the_keyboard(run):
    """Ctrl+Page Down and Up step through the folder's levels in the order of
    ls -v, each shown as lvl render draws it; Ctrl+N then Ctrl+S writes the next
    level of the set; Ctrl+O's dialog opens the level typed into it."""
    folder = run.workdir("set")
    first, tenth = blank_level(), blank_level()
    first[3, 3] = GOLD
    tenth[5, 5] = SNAKE
    write_level(run, os.path.join(folder, "Level1.lvl"), first)
    write_level(run, os.path.join(folder, "Level10.lvl"), tenth)
    with open(os.path.join(folder, "Level5.txt"), "w") as f:
        f.write("no level\n")
    e = run.start_editor(folder, args=["Level1.lvl"])
    e.first_painted()
    shows_level_file(run, e, os.path.join(folder, "Level1.lvl"))
    run.display.key("ctrl+Page_Down")
    shows_level_file(run, e, os.path.join(folder, "Level10.lvl"))
    run.display.key("ctrl+Page_Up")
    shows_level_file(run, e, os.path.join(folder, "Level1.lvl"))
    run.display.key("ctrl+n")  # the blank Level2
    painted = blank_level()
    painted[20, 10] = GOLD
    paint_kind(e, GOLD)
    e.click(205, 105)
    run.display.key("ctrl+s")
    check(file_bytes(os.path.join(folder, "Level2.lvl")) == level_bytes(painted), "Ctrl+N, Ctrl+S wrote Level2",
          "other bytes")
    run.display.key("ctrl+o")
    dialogs = run.display.windows(e.process.pid, "Level öffnen")
    check(dialogs, "the dialog titled Level öffnen", "no such window")
    # Mapped is not yet focused: keys typed before the compositor gives the dialog
    # the keyboard would go elsewhere.
    run.display.activate(dialogs[0])
    run.display.type_text(os.path.join(folder, "Level10.lvl"))
    run.display.key("Return")
    shows_level_file(run, e, os.path.join(folder, "Level10.lvl"))
    check(sorted(os.listdir(folder)) == ["Level1.lvl", "Level10.lvl", "Level2.lvl", "Level5.txt"],
          "no other file written", sorted(os.listdir(folder)))
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


def lvl_make(run, path, grid):
    """Writes the level file of `grid` with lvl make, from the text lvl show prints;
    the editor's user owns it."""
    text = region_text(grid, (0, 0), (COLUMNS - 1, ROWS - 1))
    subprocess.run([run.lvl, "make", "-", path], input=text, check=True)
    run.display.own(path)
    check(file_bytes(path) == level_bytes(grid), f"lvl make writing {os.path.basename(path)}", "other bytes")


def open_overview(run, editor):
    """Ctrl+G in the editor: waits for its window titled Übersicht and gives it the
    keyboard; returns the window."""
    run.display.key("ctrl+g")
    found = run.display.windows(editor.process.pid, "Übersicht", timeout=PATIENCE)
    check(found, "a window titled Übersicht after Ctrl+G", "no such window")
    # Mapped is not yet focused: keys pressed before the compositor gives the
    # window the keyboard would go to the editor.
    run.display.activate(found[0])
    return found[0]


def opened_from_overview(run, editor, overview, keys, path, timeout=PATIENCE):
    """Presses `keys` in the overview, then raises the editor above it (the
    overview may lie over the drawing area) and waits up to `timeout` seconds
    until the drawing area is what lvl render draws of the file at `path`.
    Returns whether it is; the overview has the keyboard again."""
    expected = lvl_render(run, path)
    run.display.activate(overview)
    for key in keys:
        run.display.key(key)
    run.display.activate(editor.window)
    editor.move_to(*REST)
    shown = wait_until(lambda: editor.area_picture(run.display.screenshot()) == expected, timeout)
    run.display.activate(overview)
    return shown


@named("the overview opens the chosen level and follows the folder")
def test_overview_opens_levels(run):
    """Ctrl+G shows the folder's levels in the window Übersicht in the order of
    ls -v, the edited one current: Right then Return opens the next one in the
    editor, as lvl render draws it, and the overview stays open. A level file that
    another program writes into the folder meanwhile joins the list: End, Return
    opens it."""
    folder = run.workdir("overview")
    first = os.path.join(folder, "Level1.lvl")
    subprocess.run([run.lvl, "new", first], check=True)
    run.display.own(first)
    check(file_bytes(first) == level_bytes(blank_level()), "lvl new writing the blank level", "other bytes")
    second, tenth = blank_level(), blank_level()
    rectangle(second, (4, 4), (20, 12), GOLD)
    second[30, 30] = SNAKE
    rectangle(tenth, (40, 5), (60, 35), WALL, outline=True)
    tenth[50, 20] = SNAKE
    # In the order of ls -v Level2 follows Level1; in the order of the bytes
    # Level10 would.
    lvl_make(run, os.path.join(folder, "Level2.lvl"), second)
    lvl_make(run, os.path.join(folder, "Level10.lvl"), tenth)
    e = run.start_editor(folder, args=["Level1.lvl"])
    e.first_painted()
    shows_level_file(run, e, first)
    overview = open_overview(run, e)
    check(opened_from_overview(run, e, overview, ["Right", "Return"], os.path.join(folder, "Level2.lvl")),
          "the editor showing Level2.lvl as lvl render draws it after Right, Return in the overview",
          "another picture")
    check(run.display.windows(e.process.pid, "Übersicht", timeout=0) == [overview],
          "the overview still open after Return", "it is gone")
    # Written by another program while the overview is open: the last of the
    # folder in the order of ls -v (in the order of the bytes Level2 would be).
    added, path = blank_level(), os.path.join(folder, "Level11.lvl")
    rectangle(added, (10, 20), (30, 25), SNAKE)
    added[5, 5] = GOLD
    lvl_make(run, path, added)
    # Until the list holds the new file, End and Return open Level10.lvl: tried
    # again until the editor shows the new one, for as long as a busy machine
    # may take.
    shown = wait_until(lambda: opened_from_overview(run, e, overview, ["End", "Return"], path, timeout=1), PATIENCE)
    check(shown, "the editor showing Level11.lvl, written while the overview was open, after End, Return there",
          "another picture")
    run.display.activate(e.window)  # above the overview, which may cover Ende
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


@named("levels through the real clipboard")
def test_levels_through_the_clipboard(run):
    """A level copied in the editor is what lvl make reads, byte for byte, and
    what lvl render draws, through the display server's real clipboard; the
    text lvl show prints pastes into the editor, and Ctrl+S saves it."""
    folder = run.workdir("clipboard")
    copied, pasted = blank_level(), blank_level()
    copied[7, 7] = SNAKE
    pasted[9, 9] = GOLD
    write_level(run, os.path.join(folder, "Level5.lvl"), copied)
    write_level(run, os.path.join(folder, "other.lvl"), pasted)
    e = run.start_editor(folder, args=["Level5.lvl"])
    e.first_painted()
    run.display.key("ctrl+c")
    text = wait_until(lambda: run.display.clipboard_read("text/plain"), PATIENCE)
    check(text, "the level's text on the clipboard", "none")
    made = os.path.join(run.tmp, "made.lvl")
    subprocess.run([run.lvl, "make", "-", made], input=text, check=True)
    check(file_bytes(made) == level_bytes(copied), "lvl make of the copied text gives the level", "other bytes")
    picture = os.path.join(run.tmp, "copied.png")
    subprocess.run([run.lvl, "render", os.path.join(folder, "Level5.lvl"), picture], check=True)
    with open(picture, "rb") as f:
        check(run.display.clipboard_read("image/png") == f.read(), "the clipboard's PNG as lvl render's",
              "other bytes")
    shown = subprocess.run([run.lvl, "show", os.path.join(folder, "other.lvl")], capture_output=True, check=True)
    run.display.clipboard_write(shown.stdout, "text/plain")
    run.display.activate(e.window)
    run.display.key("ctrl+v")
    shows_level_file(run, e, os.path.join(folder, "other.lvl"))
    run.display.key("ctrl+s")
    wait_until(lambda: file_bytes(os.path.join(folder, "Level5.lvl")) == level_bytes(pasted), PATIENCE)
    check(file_bytes(os.path.join(folder, "Level5.lvl")) == level_bytes(pasted), "the pasted level saved",
          "other bytes")
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


@named("shapes with real input")
def test_shapes_with_real_input(run):
    """A Shift-drag rectangle (shown while dragged), a Ctrl+Shift-drag outline, a
    Ctrl+click fill, a rectangle cancelled with Escape, and M, R and F from the
    keyboard; after "Speichern" the file holds the model's level and the window
    shows exactly what lvl render draws of it."""
    folder = run.workdir("shapes")
    e = run.start_editor(folder)
    e.first_painted()
    grid = blank_level()
    paint_kind(e, GOLD)
    # The cells checked lie away from the pointer, which some screenshots show.
    shape_drag(e, ("shift",), (3, 3), (8, 6), check_shown=[((3, 3), GOLD), ((5, 4), GOLD), ((6, 5), GOLD)])
    rectangle(grid, (3, 3), (8, 6), GOLD)
    paint_kind(e, SNAKE)
    shape_drag(e, ("ctrl", "shift"), (30, 8), (12, 2))
    rectangle(grid, (12, 2), (30, 8), SNAKE, outline=True)
    paint_kind(e, WALL)
    run.display.hold("ctrl", True)
    e.click(*centre((20, 5)))
    run.display.hold("ctrl", False)
    flood(grid, (20, 5), WALL)
    # Shown while dragged, cancelled by Escape before the release: never painted.
    paint_kind(e, GOLD)
    run.display.hold("shift", True)
    e.press(*centre((50, 20)))
    e.move_to(*centre((60, 30)))
    problem = shown_within(e, [((50, 20), GOLD), ((55, 25), GOLD)], timeout=PATIENCE, preview=True)[1]
    check(problem is None, "the rectangle shown before Escape", problem)
    run.display.key("Escape", while_held=True)
    e.display.button_up(1)
    run.display.hold("shift", False)
    expect_squares(e, [((55, 25), EMPTY), ((60, 30), EMPTY), ((50, 20), EMPTY)])
    e.click(*EDIT)
    run.display.key("Tab")  # the cursor where the last press left it
    for key in ("Home", "Page_Up", "Right", "Down"):  # to (1, 1)
        run.display.key(key)
    run.display.key("m")
    run.display.key("Right", times=3)
    run.display.key("Down", times=2)
    run.display.key("r")
    rectangle(grid, (1, 1), (4, 3), GOLD)
    run.display.key("Down", times=10)
    run.display.key("3")
    run.display.key("f")
    flood(grid, (4, 13), SNAKE)
    e.click(*SAVE)
    saved = os.path.join(folder, "Level001.lvl")
    check(file_bytes(saved) == level_bytes(grid), "the saved level as the model has it", "other bytes")
    shows_level_file(run, e, saved)
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


@named("a selection moved, copied into the next level and replaced")
def test_selection_with_real_input(run):
    """A Ctrl+drag selection moved by a drag inside it, copied, pasted into the
    next level of the set (Ctrl+N, Ctrl+V, a click puts it down) and saved; then
    E replaces its gold with walls inside the new selection, saved again."""
    folder = run.workdir("selection")
    e = run.start_editor(folder)
    e.first_painted()
    paint_kind(e, GOLD)
    shape_drag(e, ("shift",), (3, 3), (6, 5))
    shape_drag(e, ("ctrl",), (2, 2), (7, 6))
    e.drag(centre((4, 4)), centre((24, 14)))  # the cells of (2, 2)-(7, 6) to (22, 12)-(27, 16)
    expect_squares(e, [((23, 13), GOLD), ((26, 15), GOLD), ((3, 3), EMPTY), ((6, 5), EMPTY)])
    run.display.key("ctrl+c")
    run.display.key("ctrl+n")
    expect_squares(e, [((23, 13), EMPTY), ((26, 15), EMPTY)])
    run.display.key("ctrl+v")
    e.click(*centre((40, 30)))  # the part's top-left cell
    grid = blank_level()
    rectangle(grid, (41, 31), (44, 33), GOLD)
    expect_squares(e, [((41, 31), GOLD), ((44, 33), GOLD)])  # inside the frame of the part, now selected
    e.click(*SAVE)
    saved = os.path.join(folder, "Level002.lvl")
    wait_until(lambda: os.path.exists(saved) and file_bytes(saved) == level_bytes(grid), PATIENCE)
    check(file_bytes(saved) == level_bytes(grid), "Level002 saved with the part where it was put down",
          "other bytes")
    paint_kind(e, WALL)
    e.click(*EDIT)
    run.display.key("Tab")  # the cursor where the click left it: (40, 30)
    run.display.key("Right")
    run.display.key("Down")
    run.display.key("e")
    rectangle(grid, (41, 31), (44, 33), WALL)
    expect_squares(e, [((41, 31), WALL), ((44, 33), WALL)])
    e.click(*SAVE)
    wait_until(lambda: file_bytes(saved) == level_bytes(grid), PATIENCE)
    check(file_bytes(saved) == level_bytes(grid), "the gold replaced by walls, saved", "other bytes")
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


@named("a region copied in one editor pastes into a second editor process")
def test_region_into_another_editor(run):
    """Cells painted by clicks in one editor, selected with a Ctrl+drag and copied
    with Ctrl+C, pasted with Ctrl+V into a second editor process, which shows the
    part floating at the pointer and following it; a click puts it down with its
    top-left cell under the pointer, empty cells included, and "Speichern" writes
    the opened level with the part there and every other cell as it was."""
    source_folder, source_state = run.workdir("copy-from"), run.workdir("copy-from-state")
    source = run.start_editor(source_folder, {"XDG_STATE_HOME": source_state})
    source.first_painted()
    painted = blank_level()
    corner, far_corner = (9, 7), (14, 11)  # of the part copied
    inside = {(9, 7): SNAKE, (10, 8): GOLD, (12, 8): WALL, (11, 9): GOLD, (14, 9): WALL, (10, 10): WALL,
              (13, 10): GOLD, (14, 11): GOLD}
    beside = {(8, 7): WALL, (15, 9): GOLD, (9, 12): WALL}  # touching the part, not in it
    for kind in (WALL, GOLD, SNAKE):
        paint_kind(source, kind)
        for cell, cell_kind in {**inside, **beside}.items():
            if cell_kind == kind:
                source.click(*centre(cell))
                painted[cell] = kind
    expect_squares(source, list({**inside, **beside}.items()))
    shape_drag(source, ("ctrl",), corner, far_corner)
    run.display.key("ctrl+c")
    part = region_text(painted, corner, far_corner)
    copied = wait_until(lambda: run.display.clipboard_read("text/plain") == part, PATIENCE)
    check(copied, f"the part's text on the clipboard: {part!r}", run.display.clipboard_read("text/plain"))

    folder, state = run.workdir("paste-into"), run.workdir("paste-into-state")
    target = blank_level()
    rectangle(target, (30, 15), (45, 24), SNAKE)
    target[5, 30] = GOLD
    path = os.path.join(folder, "target.lvl")
    write_level(run, path, target)
    e = run.start_editor(folder, {"XDG_STATE_HOME": state}, args=["target.lvl"])
    shows_level_file(run, e, path)

    def floating_at(at):
        """Cells of the part floating with its top-left cell at `at`, where the
        pointer rests, each with its kind: walls, gold and empty cells, all
        away from the pointer's arrow."""
        return [((at[0] + dc, at[1] + dr), painted[corner[0] + dc, corner[1] + dr])
                for dc, dr in ((3, 1), (5, 2), (4, 3), (5, 4), (3, 3), (4, 0))]

    first, then = (31, 16), (38, 18)
    e.move_to(*centre(first))
    run.display.key("ctrl+v")
    problem = shown_within(e, floating_at(first), timeout=PATIENCE, preview=True)[1]
    check(problem is None, f"the part floating with its top-left cell at the pointer's {first}", problem)
    e.move_to(*centre(then))
    left_behind = [(cell, SNAKE) for cell, _ in floating_at(first)]
    problem = shown_within(e, floating_at(then), timeout=PATIENCE, preview=True)[1]
    check(problem is None, f"the part following the pointer to {then}", problem)
    problem = shown_within(e, left_behind, timeout=PATIENCE)[1]
    check(problem is None, f"the level's own cells again where the part left {first}", problem)
    e.click(*centre(then))
    expected = dict(target)
    for dc in range(far_corner[0] - corner[0] + 1):
        for dr in range(far_corner[1] - corner[1] + 1):
            expected[then[0] + dc, then[1] + dr] = painted[corner[0] + dc, corner[1] + dr]
    # Inside the frame of the part, which is selected now; Escape then drops the
    # selection, so that the window shows no more than the level.
    expect_squares(e, [((c, r), expected[c, r]) for c in range(then[0] + 1, then[0] + 5)
                       for r in range(then[1] + 1, then[1] + 4)])
    run.display.key("Escape")
    e.click(*SAVE)
    wait_until(lambda: file_bytes(path) == level_bytes(expected), PATIENCE)
    saved = file_bytes(path)
    check(saved == level_bytes(expected), f"target.lvl saved with the part at {then} and nothing else changed",
          f"other cells: {differing_cells(saved, level_bytes(expected))[:10]}")
    check(sorted(os.listdir(folder)) == ["target.lvl"], "no other file written", sorted(os.listdir(folder)))
    shows_level_file(run, e, path)
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0 of the editor pasted into", "another")
    run.display.activate(source.window)
    source.click(*QUIT)
    check(source.wait_exit() == 0, "exit status 0 of the editor copied from", "another")


@named("a paste from a silent clipboard owner", servers=("x11",))
def test_paste_from_a_silent_clipboard_owner(run):
    """Ctrl+V while another program holds the clipboard and never answers for
    it: within 6 s of the key the window shows the error box, once the box is
    closed the drawing area is repainted, and the level is as it was.
    X11 only: there the editor asks the clipboard's owner through the X server
    and waits for its answer. A Wayland compositor hands the list of formats
    over with the clipboard itself, and a program that sends no data leaves a
    pipe empty, which Qt waits on for one second and then reads as no data."""
    folder = run.workdir("silent")
    level = blank_level()
    level[11, 6] = GOLD
    path = os.path.join(folder, "Level8.lvl")
    write_level(run, path, level)
    e = run.start_editor(folder, args=["Level8.lvl"])
    e.first_painted()
    shows_level_file(run, e, path)
    owner = run.display.hold_clipboard_silently(run.silent_owner)
    try:
        run.display.activate(e.window)
        pressed = time.monotonic()
        run.display.key("ctrl+v")
        box = wait_until(lambda: run.display.windows(e.process.pid, "leveleditor", timeout=0), PATIENCE)
        waited = time.monotonic() - pressed
        check(box, "a message box titled leveleditor", f"none within {PATIENCE} s of Ctrl+V")
        print(f"     the box {waited:.2f} s after Ctrl+V")
        check(waited <= 6, "the box within 6 s of Ctrl+V", f"it {waited:.1f} s after")
        e.dismiss_box()
    finally:
        owner.end()
    shows_level_file(run, e, path)
    e.type_level_name("Level9")
    e.click(*SAVE)
    saved = os.path.join(folder, "Level9.lvl")
    wait_until(lambda: os.path.exists(saved), PATIENCE)
    check(os.path.exists(saved), "Level9.lvl saved", sorted(os.listdir(folder)))
    check(file_bytes(saved) == level_bytes(level), "the level as it was, saved as Level9", "other bytes")
    e.click(*QUIT)
    check(e.wait_exit() == 0, "exit status 0", "another")


def chosen_checks(server, words):
    """The checks that run on `server` (on any server where it is None) whose name
    or function name contains one of `words`, ignoring case; all of them where
    `words` is empty. In the order they are written."""
    wanted = [w.casefold() for w in words]
    return [(name, function, servers) for name, function, servers in CHECKS
            if (server is None or server in servers)
            and (not wanted or any(w in name.casefold() or w in function.__name__.casefold() for w in wanted))]


def let_go(display):
    """Lets go of the modifiers and buttons a failed check may have left held, so
    that the next check's input is as a user's."""
    for modifier in ("shift", "ctrl"):
        display.hold(modifier, False)
    for button in (1, 3):
        display.button_up(button)


def arguments():
    parser = argparse.ArgumentParser(
        description="Drives the installed leveleditor on a real display server with real input events.")
    parser.add_argument("server", nargs="?", choices=sorted(SERVERS), help="the display server to test on")
    parser.add_argument("build_dir", nargs="?", help="the build folder, installed into a temporary prefix")
    parser.add_argument("output_dir", nargs="?", help="where screenshots and the logs of failures go")
    parser.add_argument("silent_owner", nargs="?", help="the built silent_clipboard_owner (for X11)")
    parser.add_argument("-k", dest="words", action="append", default=[], metavar="WORDS",
                        help="run only the checks whose name or function name contains WORDS, ignoring case;"
                             " may be given more than once")
    parser.add_argument("--list", action="store_true", help="print the checks (those -k chooses) and end")
    args = parser.parse_args()
    if not args.list and args.silent_owner is None:
        parser.error("the display server, BUILD_DIR, OUTPUT_DIR and SILENT_CLIPBOARD_OWNER are needed")
    return args


def main():
    args = arguments()
    checks = chosen_checks(args.server, args.words)
    if args.list:
        for name, function, servers in checks:
            only = "" if len(servers) == len(SERVERS) else f"  ({', '.join(servers)} only)"
            print(f"{function.__name__:<50} {name}{only}")
        return 0
    if not checks:
        print(f"FAIL no check on {args.server} matches {' or '.join(map(repr, args.words))}; --list names them")
        return 1
    missing = [program for program in NEEDED[args.server] if not shutil.which(program)]
    if missing:
        print(f"SKIP: {', '.join(missing)} not installed, no {args.server} display server to test on")
        return 77
    os.makedirs(args.output_dir, exist_ok=True)
    started = time.monotonic()
    try:
        run = Run(SERVERS[args.server], args.build_dir, args.output_dir, args.silent_owner)
    except Exception as error:  # without a display server no check says anything
        print(f"FAIL installing the build and starting the {args.server} display server: {error}")
        return 1
    try:
        for name, function, _ in checks:
            # A folder of kept levels of the check's own, where its editors keep
            # their unsaved levels (unless it names another).
            run.display.env["XDG_STATE_HOME"] = run.workdir(f"state-{function.__name__}")
            failed = run.failed
            run.check(name, lambda: function(run))
            if run.failed > failed:
                try:
                    let_go(run.display)
                except Exception as error:
                    print(f"     the held keys and buttons not let go: {error}")
    finally:
        run.close()
    print(f"{run.passed} passed, {run.failed} failed in {time.monotonic() - started:.1f} s")
    return 1 if run.failed else 0


if __name__ == "__main__":
    sys.exit(main())
