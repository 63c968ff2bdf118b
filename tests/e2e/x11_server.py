"""The X11 side of the real-window test: an Xvfb server on a display number it
picks itself, with openbox as window manager; xdotool for the pointer and the
keyboard, ImageMagick's import for screenshots, xwininfo/xprop/wmctrl for windows."""

import os
import select
import subprocess

from screens import Screenshot, wait_until

SCREEN_W, SCREEN_H = 2048, 1600  # room for the window at twice its size


class X11Server:
    name = "x11"

    def __init__(self, tmp, size=(SCREEN_W, SCREEN_H)):
        self.size = size
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{size[0]}x{size[1]}x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{number}")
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

    def own(self, path):
        """The editor runs as the test's own user here: nothing to hand over."""

    def start(self, program, cwd, extra_env, log, args=()):
        return subprocess.Popen([program, *args], cwd=cwd, env=dict(self.env, **extra_env), stdout=log,
                                stderr=subprocess.STDOUT)

    def windows(self, pid, title, timeout=10):
        """The visible windows of the process with exactly this title, waiting up to
        `timeout` seconds for one to appear."""
        args = ["--all", "--onlyvisible", "--pid", str(pid), "--name", f"^{title}$"]
        if timeout:
            return self.run("xdotool", "search", "--sync", *args, timeout=timeout).split()
        return self.run("xdotool", "search", *args).split()

    def activate(self, window):
        self.run("xdotool", "windowactivate", "--sync", window)

    def geometry(self, window):
        """The window's client area on the screen: x, y, width, height."""
        values = {}
        for line in self.run("xwininfo", "-id", window).splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def frame(self, window):
        """The widths of the frame openbox draws around the window: left, right,
        top, bottom."""
        raw = self.run("xprop", "-id", window, "_NET_FRAME_EXTENTS").partition("=")[2]
        extents = [int(n) for n in raw.replace(",", " ").split()]
        return tuple(extents) if len(extents) == 4 else (0, 0, 0, 0)

    def close(self, window):
        """Asks the window manager to close the window, as its close button does.
        The request goes through openbox, which ignores it for a window it does not
        manage yet: wait until the window is in its list of clients."""
        def managed():
            clients = self.run("xprop", "-root", "_NET_CLIENT_LIST")
            return f"{int(window):#x}" in clients.replace(",", " ").split()
        wait_until(managed, 20)
        self.run("wmctrl", "-i", "-c", window, check_rc=True)

    def screenshot(self):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True, timeout=10).stdout
        return Screenshot(raw, *self.size)

    def xdotool(self, *args):
        self.run("xdotool", *args, check_rc=True)

    def move_pointer(self, x, y):
        """Moves the pointer and waits until it is there. (xdotool's --sync waits for
        a motion, which never comes when the pointer is there already.)"""
        where = self.run("xdotool", "getmouselocation", "--shell")
        if f"X={x}\nY={y}\n" not in where:
            self.xdotool("mousemove", "--sync", str(x), str(y))

    def button_down(self, button):
        self.xdotool("mousedown", str(button))

    def button_up(self, button):
        self.xdotool("mouseup", str(button))

    def key(self, combination, times=1, while_held=False):
        """A key, xdotool style ("Return", "ctrl+a"), pressed `times` times. Keys and
        buttons held are let go around it, unless it is pressed `while_held`."""
        clear = [] if while_held else ["--clearmodifiers"]
        self.xdotool("key", *clear, "--repeat", str(times), "--delay", "5", combination)

    def type_text(self, text):
        self.xdotool("type", "--delay", "5", text)

    def hold(self, modifier, down):
        """Holds a modifier ("shift", "ctrl") down, or lets it go."""
        self.xdotool("keydown" if down else "keyup", modifier)

    def clipboard_read(self, mime):
        """What the clipboard holds as `mime`, as another program reads it; None
        where it holds nothing of that type."""
        result = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", mime], env=self.env,
                                capture_output=True, timeout=10)
        return result.stdout if result.returncode == 0 else None

    def clipboard_write(self, data, mime):
        """Puts `data` on the clipboard as `mime` from another program, which serves it
        until another one takes the clipboard."""
        subprocess.run(["xclip", "-selection", "clipboard", "-i", "-t", mime], input=data, env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=10)

    def hold_clipboard_silently(self, program):
        """Starts `program` (silent_clipboard_owner), which takes the clipboard and
        never answers a request for it; returns it once the X server names it as the
        clipboard's owner. Its end() lets the clipboard go."""
        return SilentClipboardOwner(program, self.env)

    def identity_problem(self, window):
        """What window managers need to find our icon and launcher that the window
        lacks, or None: WM_CLASS naming the program, and _NET_WM_ICON with our
        red walls and green snake."""
        wm_class = self.run("xprop", "-id", window, "WM_CLASS")
        if '"leveleditor"' not in wm_class:
            return f"WM_CLASS {wm_class.strip()} without leveleditor"
        # _NET_WM_ICON: width, height, then that many ARGB pixels, for each size.
        raw = self.run("xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON")
        numbers = [int(n) for n in raw.partition("=")[2].replace(",", " ").split()]
        pixels = []
        while len(numbers) >= 2:
            width, height = numbers[0], numbers[1]
            pixels += numbers[2:2 + width * height]
            numbers = numbers[2 + width * height:]

        def has(colour_test):
            return any(colour_test((p >> 16) & 255, (p >> 8) & 255, p & 255) for p in pixels if p >> 24 == 255)

        red_wall = has(lambda r, g, b: r > 200 and g < 60 and b < 60)
        green_snake = has(lambda r, g, b: g > 90 and r < 60 and b < 60)
        if not (red_wall and green_snake):
            return f"{len(pixels)} icon pixels without our red walls and green snake"
        return None

    def stop(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


class SilentClipboardOwner:
    """A running silent_clipboard_owner, which holds the clipboard until its
    standard input ends."""

    def __init__(self, program, env, timeout=20):
        self.process = subprocess.Popen([program], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        line = self.process.stdout.readline() if ready else b""
        if line != b"owner\n":
            self.end()
            raise RuntimeError(f"{program} did not take the clipboard within {timeout} s (it printed {line!r})")

    def end(self):
        self.process.stdin.close()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
