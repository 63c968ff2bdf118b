"""A private X display for the whole-process benchmarks (bench/measure-memory,
bench/measure-startup, bench/measure-input, bench/measure-overview), so that
their figures do not depend on the desktop in use."""

import os
import shutil
import subprocess


def start_xvfb():
    """Starts Xvfb on a display number it picks itself and points DISPLAY at it.
    Returns the server process, or None when Xvfb is missing or does not start."""
    if not shutil.which("Xvfb"):
        return None
    # The server must not reset whenever its last client leaves (here each probe or
    # xdotool query): a reset drops the connections being made meanwhile.
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as chosen:
        display = chosen.readline().strip()
    if not display:
        server.wait()
        return None
    os.environ["DISPLAY"] = ":" + display
    os.environ.pop("QT_QPA_PLATFORM", None)
    os.environ.pop("WAYLAND_DISPLAY", None)
    return server


def stop_xvfb(server):
    if server:
        server.terminate()
        server.wait()
