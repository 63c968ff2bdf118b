#!/usr/bin/env python3
"""Thumbnails of level files made by XFCE's thumbnail service, tumbler, as Thunar asks for them.

A private D-Bus session bus and a tumblerd of its own run with the installed prefix
first in XDG_DATA_DIRS and its bin/ first in PATH, so tumbler finds our thumbnailer
entry there and runs the installed lvl. Over org.freedesktop.thumbnails.Thumbnailer1
a valid level is queued at the normal (128) and large (256) sizes: its thumbnail
must appear in the private cache (XDG_CACHE_HOME) under the MD5 of its URI, as large
as lvl draws it, with the picture lvl draws and the Thumb::URI and Thumb::MTime
chunks. A broken level must be reported as an error and leave no image.
Usage: check_tumbler_thumbnails.py PREFIX | --build BUILD_DIR
(--build installs the build into a temporary prefix first; exit status 77: cannot run here)
"""

import glob
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
LEVEL_TYPE = "application/x-leveleditor-level"
BUS_NAME = "org.freedesktop.thumbnails.Thumbnailer1"
OBJECT_PATH = "/org/freedesktop/thumbnails/Thumbnailer1"
# The flavours asked for, with the picture lvl draws for them: whole cells of the
# largest side for which 68 x 40 cells fit the square (1 and 3 pixels).
FLAVOURS = {"normal": (68, 40), "large": (204, 120)}
# How long tumbler may take to answer at all; it answers in well under a second.
PATIENCE = 60


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def level_bytes(broken=False):
    cells = [9 if c in (0, 67) or r in (0, 39) else 0 for r in range(40) for c in range(68)]
    cells[10 * 68 + 20] = 5   # gold
    cells[30 * 68 + 40] = 13  # snake
    data = struct.pack("<2720i", *cells)
    return data[:100] if broken else data


def png_facts(path):
    """Width, height and text chunks of a PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        fail(f"{path} is not a PNG")
    texts, size, at = {}, None, 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
        elif kind == b"tEXt":
            key, _, value = body.partition(b"\0")
            texts[key.decode("latin-1")] = value.decode("latin-1")
        at += 12 + length
    return size, texts


def pixels(path):
    """The picture's pixels as RGB bytes, decoded by ImageMagick."""
    return subprocess.run(["convert", path, "rgb:-"], check=True, capture_output=True).stdout


def start_bus(work):
    """A session bus without any activatable services: only our tumblerd serves."""
    config = os.path.join(work, "bus.conf")
    with open(config, "w") as f:
        f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={work}/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
    with open(os.path.join(work, "dbus-daemon.log"), "w") as log:
        bus = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork", "--nopidfile",
                                "--print-address=1"], stdout=subprocess.PIPE, stderr=log, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        fail("dbus-daemon did not start")
    return bus, address


def main():
    # Debian's GIO bindings belong to Debian's python3; another python3 found first
    # in PATH (a pyenv, a virtualenv) hands over to it.
    system_python = "/usr/bin/python3"
    if sys.executable != system_python and os.path.exists(system_python):
        try:
            import gi  # noqa: F401
        except ImportError:
            os.execv(system_python, [system_python, "-B", *sys.argv])
    build = sys.argv[2] if sys.argv[1] == "--build" else None
    prefix = None if build else os.path.abspath(sys.argv[1])
    tumblerd = sorted(glob.glob("/usr/lib/*/tumbler-1/tumblerd"))
    if not tumblerd:
        skip("tumbler is not installed (Debian package tumbler)")
    if not shutil.which("dbus-daemon"):
        skip("dbus-daemon is not installed (Debian package dbus-daemon)")
    if not shutil.which("convert"):
        skip("ImageMagick's convert, which decodes the thumbnails, is not installed")

    work = tempfile.mkdtemp(prefix="leveleditor-tumbler.")
    processes = []
    try:
        if build:
            prefix = os.path.join(work, "prefix")
            subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        if not os.path.exists(os.path.join(prefix, "share/thumbnailers/org.leveleditor.Leveleditor.thumbnailer")):
            fail(f"no thumbnailer entry in {prefix}/share/thumbnailers")
        run(prefix, tumblerd[0], work, processes)
    finally:
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)


def run(prefix, tumblerd, work, processes):
    # The MIME database of the prefix, as the package's trigger makes it in /usr.
    share = os.path.join(prefix, "share")
    subprocess.run(["update-mime-database", os.path.join(share, "mime")], check=True,
                   env=dict(os.environ, XDG_DATA_DIRS=f"{share}:/usr/share"))
    for name in ("home", "cache", "config", "data", "runtime"):
        os.mkdir(os.path.join(work, name), 0o700)
    # Everything tumbler and this test read or write is private to the test.
    env = dict(os.environ,
               HOME=f"{work}/home", XDG_CACHE_HOME=f"{work}/cache", XDG_CONFIG_HOME=f"{work}/config",
               XDG_DATA_HOME=f"{work}/data", XDG_RUNTIME_DIR=f"{work}/runtime",
               XDG_DATA_DIRS=f"{share}:/usr/share", PATH=f"{prefix}/bin:/usr/bin:/bin")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    bus, address = start_bus(work)
    processes.append(bus)
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    os.environ.clear()
    os.environ.update(env)

    # Imported only now: GIO reads the environment (the MIME database, the bus) once.
    try:
        import gi
        gi.require_version("Gio", "2.0")
        from gi.repository import Gio, GLib
    except (ImportError, ValueError) as error:
        skip(f"GIO's Python bindings are missing (Debian package python3-gi): {error}")


    log = open(os.path.join(work, "tumblerd.log"), "w")
    processes.append(subprocess.Popen([tumblerd], env=env, stdout=log, stderr=subprocess.STDOUT))
    connection = Gio.bus_get_sync(Gio.BusType.SESSION)

    def call(method, args, reply):
        return connection.call_sync(BUS_NAME, OBJECT_PATH, BUS_NAME, method, args, GLib.VariantType(reply),
                                    Gio.DBusCallFlags.NONE, PATIENCE * 1000).unpack()

    def bus_has(name):
        return connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameHasOwner", GLib.Variant("(s)", (name,)), GLib.VariantType("(b)"),
                                    Gio.DBusCallFlags.NONE, -1).unpack()[0]

    deadline = time.monotonic() + PATIENCE
    while not bus_has(BUS_NAME):
        if processes[-1].poll() is not None or time.monotonic() > deadline:
            log.flush()
            fail(f"tumblerd did not take {BUS_NAME}: {open(log.name).read()}")
        time.sleep(0.1)

    schemes, types = call("GetSupported", None, "(asas)")
    offered = {t for s, t in zip(schemes, types) if s == "file"}
    if LEVEL_TYPE not in offered:
        fail(f"tumbler offers no thumbnailer for {LEVEL_TYPE} (it offers {sorted(offered)})")

    # Every signal of the service, by the handle of the request it answers.
    signals = {}

    def on_signal(_connection, _sender, _path, _interface, member, parameters):
        values = parameters.unpack()
        signals.setdefault(values[0], []).append((member, values[1:]))

    connection.signal_subscribe(BUS_NAME, BUS_NAME, None, OBJECT_PATH, None, Gio.DBusSignalFlags.NONE, on_signal)

    def thumbnail(path, flavour):
        """Queues one file as a file manager does; returns its (member, values) signals."""
        gfile = Gio.File.new_for_path(path)
        content_type = gfile.query_info("standard::content-type", Gio.FileQueryInfoFlags.NONE, None) \
            .get_content_type()
        if content_type != LEVEL_TYPE:
            fail(f"{os.path.basename(path)} is {content_type}, not {LEVEL_TYPE}")
        (handle,) = call("Queue", GLib.Variant("(asasssu)", ([gfile.get_uri()], [content_type], flavour,
                                                              "foreground", 0)), "(u)")
        context = GLib.MainContext.default()
        end = time.monotonic() + PATIENCE
        while not any(member == "Finished" for member, _ in signals.get(handle, [])):
            if time.monotonic() > end:
                fail(f"no answer from tumbler for {path} ({flavour}) within {PATIENCE} s")
            context.iteration(False) or time.sleep(0.01)
        return gfile.get_uri(), signals[handle]

    def cached(uri, flavour):
        return os.path.join(work, "cache/thumbnails", flavour, hashlib.md5(uri.encode()).hexdigest() + ".png")

    level = os.path.join(work, "my level.lvl")
    with open(level, "wb") as f:
        f.write(level_bytes())
    for flavour, (width, height) in FLAVOURS.items():
        uri, answers = thumbnail(level, flavour)
        errors = [values for member, values in answers if member == "Error"]
        if errors:
            fail(f"tumbler failed {flavour}: {errors}")
        if ("Ready", ([uri],)) not in answers:
            fail(f"no Ready for {uri} ({flavour}): {answers}")
        image = cached(uri, flavour)
        if not os.path.exists(image):
            fail(f"no {flavour} thumbnail in the cache")
        size, texts = png_facts(image)
        if size != (width, height):
            fail(f"{flavour} thumbnail is {size}, expected {(width, height)}")
        if texts.get("Thumb::URI") != uri:
            fail(f"{flavour} Thumb::URI is {texts.get('Thumb::URI')!r}, expected {uri!r}")
        # Whole seconds, or (as tumbler writes it) with the microseconds as well.
        mtime_ns = os.stat(level).st_mtime_ns
        mtime = texts.get("Thumb::MTime", "")
        if mtime not in (str(mtime_ns // 10**9), f"{mtime_ns // 10**9}.{mtime_ns // 1000 % 10**6:06d}"):
            fail(f"{flavour} Thumb::MTime is {mtime!r}, the level's time is {mtime_ns} ns")
        drawn = os.path.join(work, f"lvl-{flavour}.png")
        subprocess.run([f"{prefix}/bin/lvl", "render", "--size", str(256 if flavour == "large" else 128),
                        level, drawn], check=True)
        if pixels(image) != pixels(drawn):
            fail(f"the {flavour} thumbnail is not the picture lvl draws")
        print(f"{flavour}: {width}x{height} with Thumb::URI {uri} and Thumb::MTime {mtime}")

    broken = os.path.join(work, "broken.lvl")
    with open(broken, "wb") as f:
        f.write(level_bytes(broken=True))
    uri, answers = thumbnail(broken, "normal")
    errors = [values for member, values in answers if member == "Error"]
    if not errors or uri not in errors[0][0]:
        fail(f"no error for the broken level: {answers}")
    if any(member == "Ready" for member, _ in answers):
        fail(f"tumbler calls the broken level ready: {answers}")
    for flavour in FLAVOURS:
        if os.path.exists(cached(uri, flavour)):
            fail(f"a {flavour} thumbnail of the broken level was made")
    print(f"broken level: error {errors[0][1]} ({errors[0][2]}), no image")


if __name__ == "__main__":
    main()
