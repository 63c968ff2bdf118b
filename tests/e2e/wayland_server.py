"""The Wayland side of the real-window test: sway, headless, as the compositor;
wayvnc on a Unix socket injects the pointer and the keyboard through the
compositor's virtual-input protocols (spoken to with our own RFB client); grim
takes screenshots and swaymsg's tree tells each window's title and place.

sway refuses to run as root: as root, the compositor, wayvnc and the editor run as
the user nobody; otherwise as the test's own user."""

import glob
import json
import os
import pwd
import shutil
import stat
import subprocess

from rfb import RfbInput
from screens import Screenshot, wait_until

SCREEN_W, SCREEN_H = 2048, 1600  # room for the window at twice its size

CONFIG = """\
output HEADLESS-1 resolution {width}x{height} position 0 0
default_border none
default_floating_border none
focus_follows_mouse no
for_window [shell="xdg_shell"] floating enable
"""

# A headless output has no cursor plane, so sway draws the pointer's arrow into the
# very picture it hands to grim: a square under the arrow looks unpainted until the
# pointer moves away. The box around the hot spot that the arrow may cover, as
# (left, top, right, bottom); screenshots report its pixels as unknown.
POINTER_BOX = (-3, -3, 16, 22)

MODIFIERS = {"ctrl": "Control_L", "shift": "Shift_L"}


def _folders_above(path):
    """The folders on the way from / to `path`, innermost first."""
    path = os.path.dirname(os.path.abspath(path))
    while True:
        yield path
        if path == "/":
            return
        path = os.path.dirname(path)


def _readable_options(options, tmp):
    """Sanitizer options whose suppression files are copies in `tmp`: the
    originals lie in the checkout, which another user may not enter (a checkout
    in a private folder)."""
    parts = []
    for part in options.split(":"):
        key, _, value = part.partition("=")
        if key == "suppressions" and value:
            copy = os.path.join(tmp, f"{len(parts)}-{os.path.basename(value)}")
            shutil.copyfile(value, copy)
            os.chmod(copy, 0o644)
            part = f"{key}={copy}"
        parts.append(part)
    return ":".join(parts)


def _connect_input(path):
    """An input connection to wayvnc once it takes connections, or None: its socket
    file appears (bind) a moment before it listens."""
    try:
        return RfbInput(path)
    except (FileNotFoundError, ConnectionRefusedError):
        return None


class WaylandServer:
    name = "wayland"

    def __init__(self, tmp, size=(SCREEN_W, SCREEN_H)):
        self.size = size
        self.processes, self.input, self.log = [], None, None
        try:
            self._start(tmp)
        except BaseException:
            self.stop()
            raise

    def _start(self, tmp):
        if os.geteuid() == 0:
            user = pwd.getpwnam("nobody")
            self.ids = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []}
            folder = next((f for f in _folders_above(tmp) if not os.stat(f).st_mode & stat.S_IXOTH), None)
            if folder:
                raise RuntimeError(f"nobody cannot reach {tmp}: {folder} lets no other user through")
        else:
            self.ids = {}
        runtime = os.path.join(tmp, "runtime")
        home = os.path.join(tmp, "home")
        for path in (runtime, home):
            os.makedirs(path, mode=0o700)
            self.own(path)
        config = os.path.join(tmp, "sway.config")
        with open(config, "w") as f:
            f.write(CONFIG.format(width=self.size[0], height=self.size[1]))
        os.chmod(config, 0o644)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "XDG_RUNTIME_DIR": runtime,
                    "LANG": "C.UTF-8"}
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                self.env[key] = _readable_options(os.environ[key], tmp)
        self.log = open(os.path.join(tmp, "wayland-server.log"), "wb")
        self._spawn(["sway", "-c", config], WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                    WLR_RENDERER="pixman")
        wait_until(lambda: glob.glob(os.path.join(runtime, "wayland-*[0-9]")) and
                   glob.glob(os.path.join(runtime, "sway-ipc.*.sock")), 15)
        sockets = glob.glob(os.path.join(runtime, "wayland-*[0-9]"))
        ipc = glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))
        if not sockets or not ipc:
            raise RuntimeError(f"sway did not start; see {self.log.name}")
        self.env["WAYLAND_DISPLAY"] = os.path.basename(sockets[0])
        self.ipc = ipc[0]
        wait_until(lambda: self._outputs_ready(), 10)
        vnc = os.path.join(runtime, "vnc.sock")
        self._spawn(["wayvnc", "-u", vnc])
        self.input = wait_until(lambda: _connect_input(vnc), 10)
        if not self.input:
            raise RuntimeError(f"wayvnc did not start; see {self.log.name}")
        self.pointer = (0, 0)

    def _spawn(self, args, **extra_env):
        process = subprocess.Popen(args, env=dict(self.env, **extra_env), stdout=self.log, stderr=subprocess.STDOUT,
                                   **self.ids)
        self.processes.append(process)
        return process

    def _outputs_ready(self):
        outputs = json.loads(self.swaymsg("-t", "get_outputs") or "[]")
        return any(o.get("current_mode", {}).get("width") == self.size[0] for o in outputs)

    def swaymsg(self, *args):
        return subprocess.run(["swaymsg", "-s", self.ipc, *args], capture_output=True, text=True,
                              timeout=10).stdout

    def own(self, path):
        """Hands a directory to the user the compositor and the editor run as."""
        if self.ids:
            os.chown(path, self.ids["user"], self.ids["group"])

    def start(self, program, cwd, extra_env, log, args=()):
        env = dict(self.env, QT_QPA_PLATFORM="wayland", **extra_env)
        return subprocess.Popen([program, *args], cwd=cwd, env=env, stdout=log, stderr=subprocess.STDOUT, **self.ids)

    def _views(self):
        def walk(node):
            if node.get("pid") is not None:
                yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from walk(child)
        return list(walk(json.loads(self.swaymsg("-t", "get_tree") or "{}")))

    def _view(self, window):
        return next((v for v in self._views() if str(v["id"]) == window), None)

    def windows(self, pid, title, timeout=10):
        """The mapped windows of the process with exactly this title, waiting up to
        `timeout` seconds for one to appear."""
        def find():
            return [str(v["id"]) for v in self._views()
                    if v["pid"] == pid and v.get("name") == title and v.get("visible", True)]
        return wait_until(find, timeout) if timeout else find()

    def activate(self, window):
        self.swaymsg(f"[con_id={window}]", "focus")
        wait_until(lambda: (self._view(window) or {}).get("focused"), 5)

    def geometry(self, window):
        """The window's client area on the screen: x, y, width, height."""
        view = self._view(window)
        rect, inner = view["rect"], view["window_rect"]
        return rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"]

    def frame(self, window):
        """The widths of the frame around the window: none, as sway draws no border
        or title bar here (default_floating_border none) and Qt then draws none."""
        return (0, 0, 0, 0)

    def close(self, window):
        """Has the compositor ask the program to close the window (xdg_toplevel.close)."""
        reply = json.loads(self.swaymsg(f"[con_id={window}]", "kill") or "[]")
        if not reply or not all(r.get("success") for r in reply):
            raise RuntimeError(f"sway did not close window {window}: {reply}")

    def screenshot(self):
        data = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env, capture_output=True, timeout=10).stdout
        x, y = self.pointer
        box = (x + POINTER_BOX[0], y + POINTER_BOX[1], x + POINTER_BOX[2], y + POINTER_BOX[3])
        return Screenshot.from_ppm(data, hidden=box)

    def move_pointer(self, x, y):
        self.pointer = (x, y)
        self.input.pointer(x, y)

    def button_down(self, button):
        self.input.press(1 << (button - 1))

    def button_up(self, button):
        self.input.release(1 << (button - 1))

    def key(self, combination, times=1, while_held=False):
        """A key, xdotool style ("Return", "ctrl+a"), pressed `times` times; keys and
        buttons held stay held (`while_held` is for the X11 side's sake)."""
        *modifiers, key = combination.split("+")
        if "shift" in modifiers and len(key) == 1:
            # A VNC client sends the shifted symbol, as the keyboard makes it; wayvnc
            # would otherwise let go of Shift to type the lower-case letter.
            key = key.upper()
        for modifier in modifiers:
            self.input.key(MODIFIERS[modifier], True)
        for _ in range(times):
            self.input.tap(key)
        for modifier in reversed(modifiers):
            self.input.key(MODIFIERS[modifier], False)

    def type_text(self, text):
        self.input.type_text(text)

    def hold(self, modifier, down):
        """Holds a modifier ("shift", "ctrl") down, or lets it go."""
        self.input.key(MODIFIERS[modifier], down)

    def clipboard_read(self, mime):
        """What the clipboard holds as `mime`, as another program reads it (through the
        compositor's data-control protocol); None where it holds nothing of that type."""
        result = subprocess.run(["wl-paste", "--no-newline", "--type", mime], env=self.env, capture_output=True,
                                timeout=10, **self.ids)
        return result.stdout if result.returncode == 0 else None

    def clipboard_write(self, data, mime):
        """Puts `data` on the clipboard as `mime` from another program, which serves it
        until another one takes the clipboard."""
        subprocess.run(["wl-copy", "--type", mime], input=data, env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=10, **self.ids)

    def identity_problem(self, window):
        """What desktops need to match the window to our launcher and its icon that
        the window lacks, or None: the application id of our desktop file."""
        app_id = (self._view(window) or {}).get("app_id")
        if app_id != "org.leveleditor.Leveleditor":
            return f"application id {app_id!r} instead of org.leveleditor.Leveleditor"
        return None

    def stop(self):
        if self.input:
            self.input.close()
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if self.log:
            self.log.close()
