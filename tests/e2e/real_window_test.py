#!/usr/bin/env python3
"""Drives the installed leveleditor in a real X server with real input events.

Starts its own Xvfb (on a free display) with a window manager, installs the build
into a temporary prefix, starts the editor there in a fresh working directory and
uses it only through the X server: xdotool for the pointer and the keyboard,
ImageMagick's import for screenshots, xwininfo/xprop/wmctrl for the window.
Usage: real_window_test.py BUILD_DIR OUTPUT_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

SCREEN_W, SCREEN_H = 2048, 1600  # room for the window at twice its size
COLUMNS, ROWS, CELL = 68, 40, 10
EMPTY, GOLD, WALL, SNAKE = 0, 5, 9, 13
BLACK, RED, YELLOW, BLUE, GREEN, WHITE = (0, 0, 0), (255, 0, 0), (255, 255, 0), (0, 0, 255), (0, 128, 0), (255, 255, 255)
COLOURS = {WALL: (BLACK, RED), GOLD: (BLACK, YELLOW), SNAKE: (BLUE, GREEN), EMPTY: (WHITE, WHITE)}

# Centres of the controls, in client coordinates (the panel starts at y 433).
PANEL_Y = 433
RADIO = {WALL: (40, PANEL_Y + 36), GOLD: (40, PANEL_Y + 56), SNAKE: (40, PANEL_Y + 80), EMPTY: (40, PANEL_Y + 100)}
EDIT = (284, PANEL_Y + 62)
SAVE = (284, PANEL_Y + 92)
QUIT = (636, PANEL_Y + 40)


class CheckFailed(Exception):
    pass


def check(condition, expected, seen):
    if not condition:
        raise CheckFailed(f"expected {expected}, saw {seen}")


def wait_until(predicate, timeout=5.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


class Display:
    """An Xvfb server on a display number it picks itself, with openbox running."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.name)
        for key in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"):
            self.env.pop(key, None)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").find("window id") >= 0, 10)

    def run(self, *args, check_rc=False, timeout=10):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check_rc and result.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def screenshot(self):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True, timeout=10).stdout
        return Screenshot(raw, SCREEN_W, SCREEN_H)

    def stop(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


class Screenshot:
    def __init__(self, raw, width, height):
        self.raw, self.width, self.height = raw, width, height

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.raw[i:i + 3])

    def save_png(self, path):
        subprocess.run(["convert", "-size", f"{self.width}x{self.height}", "-depth", "8", "rgb:-", path],
                       input=self.raw, check=False)


class Editor:
    """One run of the installed editor, driven through the X server."""

    def __init__(self, display, program, workdir, extra_env=None):
        self.display = display
        env = dict(display.env, **(extra_env or {}))
        self.log_path = os.path.join(workdir, "..", os.path.basename(workdir) + ".log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([program], cwd=workdir, env=env, stdout=log, stderr=subprocess.STDOUT)
        found = display.run("xdotool", "search", "--all", "--sync", "--onlyvisible", "--pid", str(self.process.pid),
                            "--name", "^Form1$", timeout=20).split()
        if not found:
            raise CheckFailed("expected a visible window titled Form1, saw none")
        self.window = found[0]
        display.run("xdotool", "windowactivate", "--sync", self.window)
        self.origin = self.geometry()[:2]

    def geometry(self):
        info = self.display.run("xwininfo", "-id", self.window)
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def xdotool(self, *args):
        self.display.run("xdotool", *args, check_rc=True)

    def screen_point(self, x, y):
        return str(self.origin[0] + x), str(self.origin[1] + y)

    def move_to(self, x, y):
        """Moves the pointer and waits until it is there. (xdotool's --sync waits
        for a motion, which never comes when the pointer is there already.)"""
        point = self.screen_point(x, y)
        where = self.display.run("xdotool", "getmouselocation", "--shell")
        if f"X={point[0]}\nY={point[1]}\n" not in where:
            self.xdotool("mousemove", "--sync", *point)

    def click(self, x, y, button=1):
        self.move_to(x, y)
        self.xdotool("click", str(button))

    def drag(self, start, end):
        """A left drag that jumps from start to end in one pointer move."""
        self.move_to(*start)
        self.xdotool("mousedown", "1", "mousemove", "--sync", *self.screen_point(*end), "mouseup", "1")

    def type_level_name(self, name):
        self.click(*EDIT)
        self.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.xdotool("type", "--delay", "5", name)

    def pixel(self, shot, x, y):
        return shot.pixel(self.origin[0] + x, self.origin[1] + y)

    def wait_exit(self, timeout=10):
        """The exit status; with what the program printed when it is not 0."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        if status != 0:
            with open(self.log_path, errors="replace") as log:
                return f"{status}, the program printed:\n{log.read()[-3000:]}"
        return status

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def blank_level():
    grid = {(c, r): EMPTY for c in range(COLUMNS) for r in range(ROWS)}
    for c in range(COLUMNS):
        grid[c, 0] = grid[c, ROWS - 1] = WALL
    for r in range(ROWS):
        grid[0, r] = grid[COLUMNS - 1, r] = WALL
    return grid


def level_bytes(grid):
    """The file bytes for a grid: row by row, each cell 4 bytes little-endian."""
    return b"".join((grid[c, r] & 0xFFFFFFFF).to_bytes(4, "little") for r in range(ROWS) for c in range(COLUMNS))


def square_mismatch(editor, shot, cell, kind, scale=1):
    """Where the cell's square differs from the kind's ring and fill, or None."""
    outline, fill = COLOURS[kind]
    left, top = cell[0] * CELL * scale, cell[1] * CELL * scale
    for dy in range(CELL * scale):
        for dx in range(CELL * scale):
            ring = dx < scale or dy < scale or dx >= (CELL - 1) * scale or dy >= (CELL - 1) * scale
            want = outline if ring else fill
            got = editor.pixel(shot, left + dx, top + dy)
            if got != want:
                return f"pixel ({left + dx}, {top + dy}) {got} instead of {want}"
    return None


def expect_squares(editor, cells_and_kinds, timeout=3.0):
    """Waits until every listed cell shows its kind's square; returns the screenshot."""
    last = {}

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
    def __init__(self, build_dir, output_dir):
        self.output_dir = output_dir
        self.passed = self.failed = 0
        self.tmp = tempfile.mkdtemp(prefix="leveleditor-e2e-")
        prefix = os.path.join(self.tmp, "prefix")
        subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        self.program = os.path.join(prefix, "bin", "leveleditor")
        self.display = Display()
        self.editor = None

    def workdir(self, name):
        path = os.path.join(self.tmp, name)
        os.makedirs(path)
        return path

    def check(self, name, body):
        started = time.monotonic()
        try:
            body()
            self.passed += 1
            print(f"PASS {name} ({time.monotonic() - started:.1f} s)")
        except Exception as error:  # any failure of a check is reported, the run goes on
            self.failed += 1
            shot_path = os.path.join(self.output_dir, name.replace(" ", "_") + ".png")
            try:
                self.display.screenshot().save_png(shot_path)
            except Exception:
                shot_path = "(no screenshot)"
            detail = str(error) if isinstance(error, CheckFailed) else traceback.format_exc()
            print(f"FAIL {name}: {detail}\n     screenshot: {shot_path}")

    def close(self):
        if self.editor:
            self.editor.kill()
        self.display.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    build_dir, output_dir = sys.argv[1], sys.argv[2]
    os.makedirs(output_dir, exist_ok=True)
    run = Run(build_dir, output_dir)
    grid = blank_level()
    workdir = run.workdir("session")

    def start():
        run.editor = Editor(run.display, run.program, workdir)
        x, y, width, height = run.editor.geometry()
        check((width, height) == (688, 559), "a client area of 688 x 559", f"{width} x {height}")
        shot = run.display.screenshot()
        e = run.editor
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
        e.move_to(600, 300)  # a right-button drag: only its press paints
        e.xdotool("mousedown", "3", "mousemove", "--sync", *e.screen_point(100, 300), "mouseup", "3")
        grid[60, 30] = SNAKE
        shot = expect_squares(e, [((60, 30), SNAKE)])
        changed = [(x, y) for y in range(0, 400, 5) for x in range(0, 680, 5)
                   if e.pixel(shot, x, y) != e.pixel(before, x, y) and not (600 <= x < 610 and 300 <= y < 310)]
        check(not changed, "no pixel changed but the pressed cell's", f"changes at {changed[:5]}")

    def empty_over_border_wall():
        paint_kind(run.editor, EMPTY)
        run.editor.click(5, 5)
        grid[0, 0] = EMPTY
        expect_squares(run.editor, [((0, 0), EMPTY)])

    def expect_file(path):
        full = os.path.join(workdir, path)
        wait_until(lambda: os.path.exists(full) and os.path.getsize(full) == 10880, 5)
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
        boxes = run.display.run("xdotool", "search", "--all", "--sync", "--onlyvisible", "--pid", str(e.process.pid),
                                "--name", "^leveleditor$", timeout=10).split()
        check(boxes, "a message box titled leveleditor", "no such window")
        check(not os.path.exists(os.path.join(workdir, "fehlt")), "nothing written", os.listdir(workdir))
        run.display.run("xdotool", "windowactivate", "--sync", boxes[0])
        run.display.run("xdotool", "key", "--window", boxes[0], "Return")
        gone = wait_until(lambda: not run.display.run("xdotool", "search", "--all", "--onlyvisible", "--pid",
                                                      str(e.process.pid), "--name", "^leveleditor$").split(), 5)
        check(gone, "the box closed by the Return key", "it is still open")
        paint_kind(e, WALL)
        e.click(205, 205)
        grid[20, 20] = WALL
        expect_squares(e, [((20, 20), WALL)])
        e.type_level_name("Level004")
        e.click(*SAVE)
        expect_file("Level004.lvl")

    def quit_button_ends_with_zero():
        e = run.editor
        e.click(*QUIT)
        status = e.wait_exit()
        check(status == 0, "exit status 0 after Ende", status)

    def closing_window_ends_with_zero():
        run.editor = Editor(run.display, run.program, run.workdir("closing"))
        run.display.run("wmctrl", "-i", "-c", run.editor.window, check_rc=True)
        status = run.editor.wait_exit()
        check(status == 0, "exit status 0 after closing the window", status)

    def icon_and_class_for_window_managers():
        run.editor = Editor(run.display, run.program, run.workdir("icon"))
        wm_class = run.display.run("xprop", "-id", run.editor.window, "WM_CLASS")
        check('"leveleditor"' in wm_class, "WM_CLASS naming leveleditor", wm_class.strip())
        # _NET_WM_ICON: width, height, then that many ARGB pixels, for each size.
        raw = run.display.run("xprop", "-id", run.editor.window, "-f", "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON")
        numbers = [int(n) for n in raw.partition("=")[2].replace(",", " ").split()]
        pixels = []
        while len(numbers) >= 2:
            width, height = numbers[0], numbers[1]
            pixels += numbers[2:2 + width * height]
            numbers = numbers[2 + width * height:]

        def has(colour_test):
            return any(colour_test((p >> 16) & 255, (p >> 8) & 255, p & 255) for p in pixels if p >> 24 == 255)

        check(has(lambda r, g, b: r > 200 and g < 60 and b < 60) and has(lambda r, g, b: g > 90 and r < 60 and b < 60),
              "our icon, with red walls and a green snake", f"{len(pixels)} icon pixels without them")
        run.editor.click(*QUIT)
        run.editor.wait_exit()

    def doubled_scale_stays_exact():
        run.editor = Editor(run.display, run.program, run.workdir("hidpi"), {"QT_SCALE_FACTOR": "2"})
        e = run.editor
        shot = run.display.screenshot()
        for cell in ((0, 0), (67, 39), (34, 0)):
            problem = square_mismatch(e, shot, cell, WALL, scale=2)
            check(problem is None, f"wall {cell} drawn as 20 x 20 exact device pixels", problem)
        check(e.pixel(shot, 30, 30) == WHITE, "white inside", e.pixel(shot, 30, 30))
        run.display.run("wmctrl", "-i", "-c", e.window, check_rc=True)
        status = e.wait_exit()
        check(status == 0, "exit status 0", status)

    started = time.monotonic()
    try:
        for name, body in (("start picture and size", start),
                           ("right-button wall", right_click_wall),
                           ("fast drags leave no gaps", fast_drags_leave_no_gaps),
                           ("moves without the left button", moves_without_button_change_nothing),
                           ("empty over a border wall", empty_over_border_wall),
                           ("save under default and typed names", save_default_and_typed_names),
                           ("failed save box, then editing goes on", failed_save_shows_box_and_editing_goes_on),
                           ("Ende ends with status 0", quit_button_ends_with_zero),
                           ("closing the window ends with status 0", closing_window_ends_with_zero),
                           ("icon and class for window managers", icon_and_class_for_window_managers),
                           ("doubled scale stays exact", doubled_scale_stays_exact)):
            run.check(name, body)
            if run.failed and body is start:
                break  # without a started editor the other checks say nothing
    finally:
        run.close()
    print(f"{run.passed} passed, {run.failed} failed in {time.monotonic() - started:.1f} s")
    return 1 if run.failed else 0


if __name__ == "__main__":
    sys.exit(main())
