#!/usr/bin/env python3
"""Drives the installed leveleditor on a real display server with real input events.

The same checks run on either display server, chosen by the first argument: "x11"
(Xvfb with openbox, see x11_server.py) or "wayland" (headless sway, see
wayland_server.py). The build is installed into a temporary prefix and the editor
started there in a fresh working directory; it is used only through the display
server: its pointer and keyboard, its screenshots and its list of windows.
Usage: real_window_test.py x11|wayland BUILD_DIR OUTPUT_DIR SILENT_CLIPBOARD_OWNER
(the last, the built silent_clipboard_owner, serves the X11 run: see
paste_from_a_silent_clipboard_owner)
"""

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

    def __init__(self, display, program, workdir, extra_env=None, args=(), activate=True):
        self.display = display
        self.log_path = os.path.join(workdir, "..", os.path.basename(workdir) + ".log")
        with open(self.log_path, "wb") as log:
            self.process = display.start(program, workdir, extra_env or {}, log, args)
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


def square_mismatch(editor, shot, cell, kind, scale=1):
    """Where the cell's square differs from the kind's ring and fill, or None.
    Pixels the pointer covers are left out; most of the square must be seen."""
    outline, fill = COLOURS[kind]
    left, top = cell[0] * CELL * scale, cell[1] * CELL * scale
    seen = 0
    for dy in range(CELL * scale):
        for dx in range(CELL * scale):
            ring = dx < scale or dy < scale or dx >= (CELL - 1) * scale or dy >= (CELL - 1) * scale
            want = outline if ring else fill
            got = editor.pixel(shot, left + dx, top + dy)
            if got is COVERED:
                continue
            seen += 1
            if got != want:
                return f"pixel ({left + dx}, {top + dy}) {got} instead of {want}"
    if seen * 2 < (CELL * scale) ** 2:
        return "the square hidden behind the pointer"
    return None


def shown_within(editor, cells_and_kinds, timeout=SHOWN_WITHIN):
    """Takes screenshots, and nothing else, until every listed cell shows its kind's
    square or `timeout` has passed: returns the last screenshot and, where squares
    were still wrong then, what the first three of them showed (else None). A
    screenshot is no input event: the editor must show the squares by itself. The
    pointer stays where it is."""
    last = {}

    def all_match():
        shot = last["shot"] = editor.display.screenshot()
        last["problems"] = [f"cell {cell}: {p}" for cell, kind in cells_and_kinds
                            if (p := square_mismatch(editor, shot, cell, kind))]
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
    def __init__(self, server, build_dir, output_dir):
        self.output_dir = output_dir
        self.passed = self.failed = 0
        self.editor = None
        # Editors a check starts besides run.editor, killed where still running once
        # the check is over.
        self.other_editors = []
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

    def check(self, name, body):
        started = time.monotonic()
        try:
            body()
            self.passed += 1
            print(f"PASS {name} ({time.monotonic() - started:.1f} s)")
        except Exception as error:  # any failure of a check is reported, the run goes on
            self.failed += 1
            shot_path = os.path.join(self.output_dir, f"{self.display.name}-{name.replace(' ', '_')}.png")
            try:
                self.display.screenshot().save_png(shot_path)
            except Exception:
                shot_path = "(no screenshot)"
            detail = str(error) if isinstance(error, CheckFailed) else traceback.format_exc()
            print(f"FAIL {name}: {detail}\n     screenshot: {shot_path}")
        finally:  # after the screenshot of a failure, which shows them
            for editor in self.other_editors:
                editor.kill()
            self.other_editors.clear()

    def close(self):
        if self.editor:
            self.editor.kill()
        self.display.stop()
        if self.failed:  # what the editors and the display server printed, for the reader
            for log in glob.glob(os.path.join(self.tmp, "*.log")):
                shutil.copy(log, os.path.join(self.output_dir, f"{self.display.name}-{os.path.basename(log)}"))
        shutil.rmtree(self.tmp, ignore_errors=True)


# The programs each display server's run needs; where one is missing (a Debian
# package builder has none of them) the test skips with status 77.
NEEDED = {"x11": ["Xvfb", "openbox", "xdotool", "import", "convert"],
          "wayland": ["sway", "swaymsg", "wayvnc", "grim", "convert"]}


def main():
    missing = [program for program in NEEDED[sys.argv[1]] if not shutil.which(program)]
    if missing:
        print(f"SKIP: {', '.join(missing)} not installed, no {sys.argv[1]} display server to test on")
        sys.exit(77)
    server, build_dir, output_dir = SERVERS[sys.argv[1]], sys.argv[2], sys.argv[3]
    silent_owner = sys.argv[4]
    os.makedirs(output_dir, exist_ok=True)
    run = Run(server, build_dir, output_dir)
    grid = blank_level()
    workdir = run.workdir("session")

    def start():
        run.editor = Editor(run.display, run.program, workdir)
        x, y, width, height = run.editor.geometry()
        check((width, height) == (688, 559), "a client area of 688 x 559", f"{width} x {height}")
        e = run.editor
        e.move_to(*REST)
        shot = e.first_painted()
        for point, colour in (((0, 0), BLACK), ((5, 5), RED), ((15, 15), WHITE), ((9, 15), BLACK),
                              ((679, 399), BLACK), ((675, 395), RED), ((680, 200), WHITE), ((687, 432), WHITE),
                              ((300, 400), WHITE), ((300, 432), WHITE)):
            check(e.pixel(shot, *point) == colour, f"pixel {point} {colour}", e.pixel(shot, *point))

    def right_click_wall():
        paint_kind(run.editor, WALL)
        run.editor.click(25, 35, button=3)
        grid[2, 3] = WALL
        expect_squares(run.editor, [((2, 3), WALL)])

    def fast_drags_leave_no_gaps():
        e = run.editor
        e.drag((35, 105), (605, 105))  # cells (3, 10) to (60, 10) in one pointer move
        row = [((c, 10), WALL) for c in range(3, 61)]
        paint_kind(e, GOLD)
        e.drag((55, 125), (305, 375))  # cells (5, 12) to (30, 37): the diagonal
        diagonal = [((5 + i, 12 + i), GOLD) for i in range(26)]
        for cell, kind in row + diagonal:
            grid[cell] = kind
        expect_squares(e, row + diagonal)

    def moves_without_button_change_nothing():
        e = run.editor
        paint_kind(e, SNAKE)
        before = run.display.screenshot()
        for x in range(100, 600, 37):
            e.move_to(x, 250)
        e.drag((600, 300), (100, 300), button=3)  # a right-button drag: only its press paints
        grid[60, 30] = SNAKE
        shot = expect_squares(e, [((60, 30), SNAKE)])
        changed = [(x, y) for y in range(0, 400, 5) for x in range(0, 680, 5)
                   if COVERED not in (e.pixel(shot, x, y), e.pixel(before, x, y))
                   and e.pixel(shot, x, y) != e.pixel(before, x, y) and not (600 <= x < 610 and 300 <= y < 310)]
        check(not changed, "no pixel changed but the pressed cell's", f"changes at {changed[:5]}")

    def empty_over_border_wall():
        paint_kind(run.editor, EMPTY)
        run.editor.click(5, 5)
        grid[0, 0] = EMPTY
        expect_squares(run.editor, [((0, 0), EMPTY)])

    def expect_file(path):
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

    def save_default_and_typed_names():
        e = run.editor
        e.click(*SAVE)
        expect_file("Level001.lvl")
        e.type_level_name("Level002")
        e.click(*SAVE)
        expect_file("Level002.lvl")

    def failed_save_shows_box_and_editing_goes_on():
        e = run.editor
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
        expect_file("Level004.lvl")

    def press_shows_without_later_event(kind, cell, release):
        """A press, or a whole click, on a cell; then nothing more happens, and within
        a short while a screenshot must show the cell's square. The pointer
        rests on the square's bottom-right pixel, where it covers least of it."""
        e = run.editor
        paint_kind(e, kind)
        e.move_to(*REST)
        e.settle()
        point = (cell[0] * CELL + CELL - 1, cell[1] * CELL + CELL - 1)
        if release:
            e.click(*point)
        else:
            e.press(*point)
        grid[cell] = kind
        shot, problem = shown_within(e, [(cell, kind)])
        # Kept for a person to look at what the check saw, pointer and all.
        action = "click" if release else "press"
        shot.save_png(os.path.join(output_dir, f"{run.display.name}-{action}-no-later-event.png"), region=e.geometry())
        if not release:
            run.display.button_up(1)
        check(problem is None, f"the square of {cell} within {SHOWN_WITHIN} s of the press, with no later event",
              problem)

    def drag_end_shows_without_later_event():
        """A fast left drag, the button still held at its end and nothing more
        happening: within a short while a screenshot shows the whole stroke."""
        e = run.editor
        paint_kind(e, SNAKE)
        e.move_to(*REST)
        e.settle()
        e.press(45, 155)  # cells (4, 15) to (50, 15), in steps of 90 pixels
        for x in range(135, 510, 90):
            e.move_to(x, 155)
        end = (509, 159)
        e.move_to(*end)
        stroke = [((c, 15), SNAKE) for c in range(4, 51)]
        for cell, kind in stroke:
            grid[cell] = kind
        _, problem = shown_within(e, stroke)
        run.display.button_up(1)
        check(problem is None, f"the whole stroke within {SHOWN_WITHIN} s of its last move, with no later event",
              problem)

    def painted_level_screenshot():
        """A picture of the window with walls, gold and a snake, for the documentation."""
        e = run.editor
        e.drag((405, 305), (455, 305))  # a snake: the kind is still Schlange
        for c in range(40, 46):
            grid[c, 30] = SNAKE
        expect_squares(e, [((c, 30), SNAKE) for c in range(40, 46)])
        run.display.move_pointer(0, 0)  # off the window, out of the picture
        e.settle()
        shot = run.display.screenshot()
        name = "screenshot.png" if run.display.name == "x11" else f"screenshot-{run.display.name}.png"
        shot.save_png(os.path.join(output_dir, name), region=e.geometry())

    def quit_button_ends_with_zero():
        e = run.editor
        e.click(*QUIT)
        status = e.wait_exit()
        check(status == 0, "exit status 0 after Ende", status)

    opened = {}

    def opens_level_given_as_argument():
        """The session's last saved level, opened from the command line: the window
        shows exactly what lvl render draws of the same file."""
        folder = run.workdir("opened")
        path = os.path.join(folder, "painted.lvl")
        shutil.copyfile(os.path.join(workdir, "Level004.lvl"), path)
        os.chmod(path, 0o666)  # the editor may run as another user and saves it back
        os.utime(path, (1, 1))  # so that the save back shows in the file's time
        with open(path, "rb") as f:
            opened.update(folder=folder, path=path, bytes=f.read())
        render = os.path.join(run.tmp, "painted.ppm")
        subprocess.run([run.lvl, "render", path, render], check=True)
        with open(render, "rb") as f:
            expected = Screenshot.from_ppm(f.read()).raw
        run.editor = Editor(run.display, run.program, folder, args=["painted.lvl"])
        e = run.editor
        e.move_to(*REST)
        e.settle()
        shown = e.area_picture(run.display.screenshot())
        check(shown == expected, "the window's picture equal to lvl render's, pixel for pixel",
              f"{sum(a != b for a, b in zip(shown, expected))} differing bytes")

    def save_writes_the_opened_level_back():
        e = run.editor
        e.click(*SAVE)
        saved = wait_until(lambda: os.path.getmtime(opened["path"]) > 1, PATIENCE)
        check(saved, "painted.lvl saved", "its time unchanged")
        with open(opened["path"], "rb") as f:
            check(f.read() == opened["bytes"], "painted.lvl saved back with the same bytes", "other bytes")
        check(sorted(os.listdir(opened["folder"])) == ["painted.lvl"], "no other file written",
              sorted(os.listdir(opened["folder"])))

    def stroke_undo_and_redo():
        """A stroke, Ctrl+Z: the screenshot is the one before, pixel for pixel;
        Ctrl+Shift+Z brings the stroke back."""
        e = run.editor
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

    def start_past_open_error(folder, file):
        """Starts the editor on a file that is no level, closes the error box and
        waits for the window's first picture."""
        run.editor = Editor(run.display, run.program, folder, args=[file], activate=False)
        e = run.editor
        e.dismiss_box()
        run.display.activate(e.window)
        e.move_to(*REST)
        e.first_painted()
        return e

    def bad_file_shows_box_then_level001():
        """A file that is no level: the box, and then the blank level under
        Level001, so that saving cannot replace the file."""
        folder = run.workdir("bad")
        bad = os.path.join(folder, "kurz.lvl")
        with open(bad, "wb") as f:
            f.write(b"\x09\x00\x00\x00" * 100)
        e = start_past_open_error(folder, "kurz.lvl")
        e.click(*SAVE)
        saved = os.path.join(folder, "Level001.lvl")
        wait_until(lambda: os.path.exists(saved) and os.path.getsize(saved) == 10880, PATIENCE)
        with open(saved, "rb") as f:
            check(f.read() == level_bytes(blank_level()), "the blank level saved as Level001.lvl", "other bytes")
        with open(bad, "rb") as f:
            check(f.read() == b"\x09\x00\x00\x00" * 100, "kurz.lvl unchanged", "it changed")
        e.click(*QUIT)
        check(e.wait_exit() == 0, "exit status 0", "another")

    def keyboard_painting():
        """Tab to the drawing area, an arrow and Space paint a cell, Shift+Right five
        times a line; the cursor shows while the area has the focus, and once the
        focus is elsewhere the window shows exactly what lvl render draws of the
        saved file."""
        folder = run.workdir("keyboard")
        run.editor = Editor(run.display, run.program, folder)
        e = run.editor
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

    def closing_window_ends_with_zero():
        run.editor = Editor(run.display, run.program, run.workdir("closing"))
        run.display.close(run.editor.window)
        status = run.editor.wait_exit()
        check(status == 0, "exit status 0 after closing the window", status)

    def identity_for_desktops():
        run.editor = Editor(run.display, run.program, run.workdir("identity"))
        problem = run.display.identity_problem(run.editor.window)
        check(problem is None, "what desktops need to show our launcher's name and icon", problem)
        run.editor.click(*QUIT)
        run.editor.wait_exit()

    def doubled_scale_stays_exact():
        run.editor = Editor(run.display, run.program, run.workdir("hidpi"), {"QT_SCALE_FACTOR": "2"})
        e = run.editor
        e.move_to(*REST)
        shot = e.first_painted(scale=2)
        for cell in ((0, 0), (67, 39), (34, 0)):
            problem = square_mismatch(e, shot, cell, WALL, scale=2)
            check(problem is None, f"wall {cell} drawn as 20 x 20 exact device pixels", problem)
        check(e.pixel(shot, 30, 30) == WHITE, "white inside", e.pixel(shot, 30, 30))
        run.display.close(e.window)
        status = e.wait_exit()
        check(status == 0, "exit status 0", status)

    def lvl_render(path):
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

    def mouse_then_space():
        """Painting with the mouse shows no cursor: the window is what lvl render
        draws of the saved level. Space then paints the cursor's cell, the clicked
        one moved by an arrow, and never presses "Ende"."""
        folder = run.workdir("space")
        run.editor = Editor(run.display, run.program, folder)
        e = run.editor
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
        expected = lvl_render(os.path.join(folder, "Level001.lvl"))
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

    def ende_then_reopen():
        """Paint, name, "Ende": the next start is blank; Ctrl+Shift+T brings the
        level back under its name, and "Speichern" writes it; then nothing is kept."""
        folder, state = run.workdir("reopen"), run.workdir("reopen-state")
        run.editor = Editor(run.display, run.program, folder, {"XDG_STATE_HOME": state})
        e = run.editor
        e.first_painted()
        paint_kind(e, SNAKE)
        e.drag((105, 305), (205, 305))  # cells (10, 30) to (20, 30)
        stroke = [((c, 30), SNAKE) for c in range(10, 21)]
        expect_squares(e, stroke)
        e.type_level_name("Level042")
        e.click(*QUIT)
        check(e.wait_exit() == 0, "exit status 0", "another")
        check(len(kept_files(state)) == 1, "one kept level after Ende", kept_files(state))

        run.editor = Editor(run.display, run.program, folder, {"XDG_STATE_HOME": state})
        e = run.editor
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

    def reopen_after_kill(folder, state, stroke):
        """The next start after a kill: Ctrl+Shift+T brings the stroke back."""
        run.editor = Editor(run.display, run.program, folder, {"XDG_STATE_HOME": state})
        e = run.editor
        e.move_to(*REST)
        e.first_painted()
        run.display.key("ctrl+shift+t")
        expect_squares(e, stroke)
        e.click(*QUIT)
        check(e.wait_exit() == 0, "exit status 0", "another")

    def kill_then_reopen():
        """Paint, a kill -9 once the level is kept: the next start brings it back."""
        folder, state = run.workdir("killed"), run.workdir("killed-state")
        run.editor = Editor(run.display, run.program, folder, {"XDG_STATE_HOME": state})
        e = run.editor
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
        reopen_after_kill(folder, state, stroke)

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

    def kill_in_the_middle_of_a_drag():
        """A drag still held is kept as it goes: a kill -9 before the release loses
        at most the last second, and the next start brings the stroke back."""
        folder, state = run.workdir("held"), run.workdir("held-state")
        run.editor = Editor(run.display, run.program, folder, {"XDG_STATE_HOME": state})
        e = run.editor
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
        reopen_after_kill(folder, state, stroke)

    def no_save_lands_by_surprise():
        """Beside an existing Level001.lvl a start takes Level002; once another program
        has written Level002.lvl, Ctrl+S writes nothing and says so in a box, and the
        next Ctrl+S replaces it."""
        folder = run.workdir("surprise")
        theirs = blank_level()
        theirs[3, 3] = GOLD
        write_level(os.path.join(folder, "Level001.lvl"), theirs)
        run.editor = Editor(run.display, run.program, folder)
        e = run.editor
        e.first_painted()
        paint_kind(e, SNAKE)
        e.click(105, 105)
        ours = blank_level()
        ours[10, 10] = SNAKE
        expect_squares(e, [((10, 10), SNAKE)])
        other = blank_level()
        other[5, 5] = WALL
        write_level(os.path.join(folder, "Level002.lvl"), other)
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

    def failed_open_never_replaces():
        """A file that is no level, where Level001.lvl exists: after the box,
        "Speichern" writes Level002.lvl and leaves both files alone."""
        folder = run.workdir("no-surprise")
        first = blank_level()
        first[3, 3] = GOLD
        with open(os.path.join(folder, "Level001.lvl"), "wb") as f:
            f.write(level_bytes(first))
        with open(os.path.join(folder, "kaputt.lvl"), "wb") as f:
            f.write(b"text\n")
        e = start_past_open_error(folder, "kaputt.lvl")
        e.click(*SAVE)
        check(file_bytes(os.path.join(folder, "Level002.lvl")) == level_bytes(blank_level()),
              "the blank level saved as Level002.lvl", sorted(os.listdir(folder)))
        with open(os.path.join(folder, "Level001.lvl"), "rb") as f:
            check(f.read() == level_bytes(first), "Level001.lvl unchanged", "it changed")
        with open(os.path.join(folder, "kaputt.lvl"), "rb") as f:
            check(f.read() == b"text\n", "kaputt.lvl unchanged", "it changed")
        e.click(*QUIT)
        check(e.wait_exit() == 0, "exit status 0", "another")

    def names_as_meant():
        """A name ending in .lvl is that file; an empty name is refused with the box."""
        folder = run.workdir("names")
        run.editor = Editor(run.display, run.program, folder)
        e = run.editor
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

    def write_level(path, grid):
        """A level file that the editor's user owns, as one it saved itself."""
        with open(path, "wb") as f:
            f.write(level_bytes(grid))
        run.display.own(path)

    def shows_level_file(editor, path):
        """Waits until the drawing area is what lvl render draws of the file."""
        expected = lvl_render(path)
        editor.move_to(*REST)
        shown = wait_until(lambda: editor.area_picture(run.display.screenshot()) == expected, PATIENCE)
        check(shown, f"the window showing {os.path.basename(path)} as lvl render draws it", "another picture")

    def set_of_levels_from_the_keyboard():
        """Ctrl+Page Down and Up step through the folder's levels in the order of
        ls -v, each shown as lvl render draws it; Ctrl+N then Ctrl+S writes the next
        level of the set; Ctrl+O's dialog opens the level typed into it."""
        folder = run.workdir("set")
        first, tenth = blank_level(), blank_level()
        first[3, 3] = GOLD
        tenth[5, 5] = SNAKE
        write_level(os.path.join(folder, "Level1.lvl"), first)
        write_level(os.path.join(folder, "Level10.lvl"), tenth)
        with open(os.path.join(folder, "Level5.txt"), "w") as f:
            f.write("no level\n")
        run.editor = Editor(run.display, run.program, folder, args=["Level1.lvl"])
        e = run.editor
        e.first_painted()
        shows_level_file(e, os.path.join(folder, "Level1.lvl"))
        run.display.key("ctrl+Page_Down")
        shows_level_file(e, os.path.join(folder, "Level10.lvl"))
        run.display.key("ctrl+Page_Up")
        shows_level_file(e, os.path.join(folder, "Level1.lvl"))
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
        run.display.type_text(os.path.join(folder, "Level10.lvl"))
        run.display.key("Return")
        shows_level_file(e, os.path.join(folder, "Level10.lvl"))
        check(sorted(os.listdir(folder)) == ["Level1.lvl", "Level10.lvl", "Level2.lvl", "Level5.txt"],
              "no other file written", sorted(os.listdir(folder)))
        e.click(*QUIT)
        check(e.wait_exit() == 0, "exit status 0", "another")

    def levels_through_the_clipboard():
        """A level copied in the editor is what lvl make reads, byte for byte, and
        what lvl render draws, through the display server's real clipboard; the
        text lvl show prints pastes into the editor, and Ctrl+S saves it."""
        folder = run.workdir("clipboard")
        copied, pasted = blank_level(), blank_level()
        copied[7, 7] = SNAKE
        pasted[9, 9] = GOLD
        write_level(os.path.join(folder, "Level5.lvl"), copied)
        write_level(os.path.join(folder, "other.lvl"), pasted)
        run.editor = Editor(run.display, run.program, folder, args=["Level5.lvl"])
        e = run.editor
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
        shows_level_file(e, os.path.join(folder, "other.lvl"))
        run.display.key("ctrl+s")
        wait_until(lambda: file_bytes(os.path.join(folder, "Level5.lvl")) == level_bytes(pasted), PATIENCE)
        check(file_bytes(os.path.join(folder, "Level5.lvl")) == level_bytes(pasted), "the pasted level saved",
              "other bytes")
        e.click(*QUIT)
        check(e.wait_exit() == 0, "exit status 0", "another")

    def paste_from_a_silent_clipboard_owner():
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
        write_level(path, level)
        run.editor = Editor(run.display, run.program, folder, args=["Level8.lvl"])
        e = run.editor
        e.first_painted()
        shows_level_file(e, path)
        owner = run.display.hold_clipboard_silently(silent_owner)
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
        shows_level_file(e, path)
        e.type_level_name("Level9")
        e.click(*SAVE)
        saved = os.path.join(folder, "Level9.lvl")
        wait_until(lambda: os.path.exists(saved), PATIENCE)
        check(os.path.exists(saved), "Level9.lvl saved", sorted(os.listdir(folder)))
        check(file_bytes(saved) == level_bytes(level), "the level as it was, saved as Level9", "other bytes")
        e.click(*QUIT)
        check(e.wait_exit() == 0, "exit status 0", "another")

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
            run.display.hold(modifier, True)
        e.press(*centre(start))
        e.move_to(*centre(end))
        if check_shown:
            problem = shown_within(e, check_shown, timeout=PATIENCE)[1]
            check(problem is None, "the rectangle shown while it is dragged", problem)
        e.display.button_up(1)
        for modifier in reversed(modifiers):
            run.display.hold(modifier, False)

    def shapes_with_real_input():
        """A Shift-drag rectangle (shown while dragged), a Ctrl+Shift-drag outline, a
        Ctrl+click fill, a rectangle cancelled with Escape, and M, R and F from the
        keyboard; after "Speichern" the file holds the model's level and the window
        shows exactly what lvl render draws of it."""
        folder = run.workdir("shapes")
        run.editor = Editor(run.display, run.program, folder)
        e = run.editor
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
        problem = shown_within(e, [((50, 20), GOLD), ((55, 25), GOLD)], timeout=PATIENCE)[1]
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
        shows_level_file(e, saved)
        e.click(*QUIT)
        check(e.wait_exit() == 0, "exit status 0", "another")

    def selection_with_real_input():
        """A Ctrl+drag selection moved by a drag inside it, copied, pasted into the
        next level of the set (Ctrl+N, Ctrl+V, a click puts it down) and saved; then
        E replaces its gold with walls inside the new selection, saved again."""
        folder = run.workdir("selection")
        run.editor = Editor(run.display, run.program, folder)
        e = run.editor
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

    def region_text(grid, a, b):
        """The text of the cells between corners a and b as a copy puts it on the
        clipboard: a line of # $ S . for each row."""
        signs = {WALL: "#", GOLD: "$", SNAKE: "S", EMPTY: "."}
        return "".join("".join(signs[grid[c, r]] for c in range(a[0], b[0] + 1)) + "\n"
                       for r in range(a[1], b[1] + 1)).encode()

    def region_into_another_editor():
        """Cells painted by clicks in one editor, selected with a Ctrl+drag and copied
        with Ctrl+C, pasted with Ctrl+V into a second editor process, which shows the
        part floating at the pointer and following it; a click puts it down with its
        top-left cell under the pointer, empty cells included, and "Speichern" writes
        the opened level with the part there and every other cell as it was."""
        source_folder, source_state = run.workdir("copy-from"), run.workdir("copy-from-state")
        source = Editor(run.display, run.program, source_folder, {"XDG_STATE_HOME": source_state})
        run.other_editors.append(source)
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
        write_level(path, target)
        run.editor = Editor(run.display, run.program, folder, {"XDG_STATE_HOME": state}, args=["target.lvl"])
        e = run.editor
        shows_level_file(e, path)

        def floating_at(at):
            """Cells of the part floating with its top-left cell at `at`, where the
            pointer rests, each with its kind: walls, gold and empty cells, all
            away from the pointer's arrow."""
            return [((at[0] + dc, at[1] + dr), painted[corner[0] + dc, corner[1] + dr])
                    for dc, dr in ((3, 1), (5, 2), (4, 3), (5, 4), (3, 3), (4, 0))]

        first, then = (31, 16), (38, 18)
        e.move_to(*centre(first))
        run.display.key("ctrl+v")
        problem = shown_within(e, floating_at(first), timeout=PATIENCE)[1]
        check(problem is None, f"the part floating with its top-left cell at the pointer's {first}", problem)
        e.move_to(*centre(then))
        left_behind = [(cell, SNAKE) for cell, _ in floating_at(first)]
        problem = shown_within(e, floating_at(then) + left_behind, timeout=PATIENCE)[1]
        check(problem is None, f"the part following the pointer to {then}", problem)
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
        shows_level_file(e, path)
        e.click(*QUIT)
        check(e.wait_exit() == 0, "exit status 0 of the editor pasted into", "another")
        run.display.activate(source.window)
        source.click(*QUIT)
        check(source.wait_exit() == 0, "exit status 0 of the editor copied from", "another")

    started = time.monotonic()
    try:
        for name, body in (("start picture and size", start),
                           ("right-button wall", right_click_wall),
                           ("fast drags leave no gaps", fast_drags_leave_no_gaps),
                           ("moves without the left button", moves_without_button_change_nothing),
                           ("empty over a border wall", empty_over_border_wall),
                           ("save under default and typed names", save_default_and_typed_names),
                           ("failed save box, then editing goes on", failed_save_shows_box_and_editing_goes_on),
                           ("a press shows with no later event",
                            lambda: press_shows_without_later_event(GOLD, (40, 5), release=False)),
                           ("a click shows with no later event",
                            lambda: press_shows_without_later_event(WALL, (42, 5), release=True)),
                           ("the end of a fast drag shows with no later event", drag_end_shows_without_later_event),
                           ("screenshot of a painted level", painted_level_screenshot),
                           ("Ende ends with status 0", quit_button_ends_with_zero),
                           ("opens a level given as argument", opens_level_given_as_argument),
                           ("Speichern writes the opened level back", save_writes_the_opened_level_back),
                           ("a stroke undone and redone", stroke_undo_and_redo),
                           ("a bad file: the box, then Level001", bad_file_shows_box_then_level001),
                           ("painting from the keyboard", keyboard_painting),
                           ("closing the window ends with status 0", closing_window_ends_with_zero),
                           ("window identity for desktops", identity_for_desktops),
                           ("doubled scale stays exact", doubled_scale_stays_exact),
                           ("mouse painting shows no cursor, then Space paints", mouse_then_space),
                           ("Ende keeps the level, Ctrl+Shift+T brings it back", ende_then_reopen),
                           ("kill -9 keeps the level", kill_then_reopen),
                           ("kill -9 in the middle of a drag keeps it", kill_in_the_middle_of_a_drag),
                           ("no save lands by surprise", no_save_lands_by_surprise),
                           ("a failed open never replaces a level", failed_open_never_replaces),
                           ("names as a user means them", names_as_meant),
                           ("a set of levels from the keyboard", set_of_levels_from_the_keyboard),
                           ("levels through the real clipboard", levels_through_the_clipboard),
                           ("shapes with real input", shapes_with_real_input),
                           ("a selection moved, copied into the next level and replaced",
                            selection_with_real_input),
                           ("a region copied in one editor pastes into a second editor process",
                            region_into_another_editor),
                           *((("a paste from a silent clipboard owner", paste_from_a_silent_clipboard_owner),)
                             if run.display.name == "x11" else ())):
            run.check(name, body)
            if run.failed and body is start:
                break  # without a started editor the other checks say nothing
    finally:
        run.close()
    print(f"{run.passed} passed, {run.failed} failed in {time.monotonic() - started:.1f} s")
    return 1 if run.failed else 0


if __name__ == "__main__":
    sys.exit(main())
