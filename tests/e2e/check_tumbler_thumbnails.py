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
import os
import shutil
import subprocess
import sys
import tempfile
import time

from thumbnail_checks import (FLAVOURS, LEVEL_TYPE, check_cached_thumbnail, check_no_thumbnail, fail,
                              installed_prefix, private_environment, require_tools, skip, use_system_python,
                              write_level)

BUS_NAME = "org.freedesktop.thumbnails.Thumbnailer1"
OBJECT_PATH = "/org/freedesktop/thumbnails/Thumbnailer1"
# How long tumbler may take to answer at all; it answers in well under a second.
PATIENCE = 60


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
    use_system_python()
    tumblerd = sorted(glob.glob("/usr/lib/*/tumbler-1/tumblerd"))
    if not tumblerd:
        skip("tumbler is not installed (Debian package tumbler)")
    require_tools(("dbus-daemon", "dbus-daemon"), ("convert", "imagemagick"),
                  ("update-mime-database", "shared-mime-info"))

    work = tempfile.mkdtemp(prefix="leveleditor-tumbler.")
    processes = []
    try:
        prefix = installed_prefix(sys.argv[1:], work)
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
    # Everything tumbler and this test read or write is private to the test.
    env = private_environment(work, data_dirs=f"{share}:/usr/share", path=f"{prefix}/bin:/usr/bin:/bin")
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

    level = write_level(os.path.join(work, "my level.lvl"))
    for flavour in FLAVOURS:
        uri, answers = thumbnail(level, flavour)
        errors = [values for member, values in answers if member == "Error"]
        if errors:
            fail(f"tumbler failed {flavour}: {errors}")
        if ("Ready", ([uri],)) not in answers:
            fail(f"no Ready for {uri} ({flavour}): {answers}")
        mtime = check_cached_thumbnail(work, uri, level, flavour, lvl=f"{prefix}/bin/lvl")
        print(f"{flavour}: {'x'.join(map(str, FLAVOURS[flavour][1]))} with Thumb::URI {uri} and Thumb::MTime {mtime}")

    broken = write_level(os.path.join(work, "broken.lvl"), broken=True)
    uri, answers = thumbnail(broken, "normal")
    errors = [values for member, values in answers if member == "Error"]
    if not errors or uri not in errors[0][0]:
        fail(f"no error for the broken level: {answers}")
    if any(member == "Ready" for member, _ in answers):
        fail(f"tumbler calls the broken level ready: {answers}")
    check_no_thumbnail(work, uri, "the broken level")
    print(f"broken level: error {errors[0][1]} ({errors[0][2]}), no image")


if __name__ == "__main__":
    main()
