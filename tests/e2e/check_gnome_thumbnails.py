#!/usr/bin/env python3
"""Thumbnails of level files made by GNOME's thumbnail library, as Nautilus asks for them.

libgnome-desktop runs every thumbnailer inside a bubblewrap sandbox that sees /usr and
the system's library folders only, never a temporary prefix. So the test runs in a
private mount namespace in which the installed prefix is laid over /usr (a read-only
overlay; the real /usr stays untouched): there lvl and our thumbnailer entry are where
the Debian package puts them, and on top lies the MIME database that the package's
trigger, update-mime-database, would make in /usr/share/mime. As root the namespace is
a plain mount namespace; otherwise a user namespace that maps the user to root in it.

With a private HOME and XDG folders, GnomeDesktop.DesktopThumbnailFactory generates
the thumbnail of a valid level at the normal (128) and large (256) sizes: the picture
is as large as lvl draws it, and save_thumbnail puts it into the private cache under
the MD5 of the URI with the Thumb::URI and Thumb::MTime chunks and the pixels lvl
draws. For a broken level generation fails and no image appears; the failure marker
create_failed_thumbnail writes then stops the factory from trying again.
Usage: check_gnome_thumbnails.py PREFIX | --build BUILD_DIR
(--build installs the build into a temporary prefix first; exit status 77: cannot run here)
"""

import os
import shutil
import subprocess
import sys
import tempfile

from thumbnail_checks import (FLAVOURS, LEVEL_TYPE, THUMBNAILER_ENTRY, cached, check_cached_thumbnail,
                              check_no_thumbnail, fail, installed_prefix, private_environment, require_tools, skip,
                              use_system_python, write_level)

INSIDE = "--inside-namespace"


def main():
    use_system_python()
    if sys.argv[1] == INSIDE:
        inside(prefix=sys.argv[2], work=sys.argv[3])
        return
    try:
        import gi
        gi.require_version("GnomeDesktop", "3.0")
    except (ImportError, ValueError) as error:
        skip(f"GNOME's thumbnail library for Python is missing (Debian package gir1.2-gnomedesktop-3.0): {error}")
    require_tools(("bwrap", "bubblewrap"), ("unshare", "util-linux"), ("mount", "mount"),
                  ("convert", "imagemagick"), ("update-mime-database", "shared-mime-info"))
    if os.geteuid() == 0:
        namespace = ["unshare", "--mount", "--propagation", "private"]
    else:
        namespace = ["unshare", "--user", "--map-root-user", "--mount", "--propagation", "private"]
    probe = subprocess.run([*namespace, "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        skip(f"no private mount namespace for laying the build over /usr ({' '.join(namespace)}: "
             f"{probe.stderr.strip()})")

    work = tempfile.mkdtemp(prefix="leveleditor-gnome-thumbnails.")
    try:
        prefix = installed_prefix(sys.argv[1:], work)
        if any(c in prefix for c in ":,"):
            fail(f"the prefix {prefix} cannot be an overlay layer (':' or ',' in its path)")
        result = subprocess.run([*namespace, sys.executable, "-B", os.path.abspath(__file__), INSIDE, prefix, work])
        sys.exit(result.returncode)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def mime_database_layer(prefix, work):
    """A layer with the MIME database the package's trigger makes in /usr/share/mime: from
    the system's MIME packages and ours. Made here, in a folder of the test, because the
    overlay over /usr is read-only (as a user that is root only in its user namespace,
    the system's folders cannot be copied up into a writable layer)."""
    layer = os.path.join(work, "mime-layer")
    packages = os.path.join(layer, "share/mime/packages")
    os.makedirs(packages)
    for folder in ("/usr/share/mime/packages", f"{prefix}/share/mime/packages"):
        for name in os.listdir(folder):
            shutil.copy(os.path.join(folder, name), packages)
    subprocess.run(["update-mime-database", os.path.dirname(packages)], check=True,
                   env=dict(os.environ, XDG_DATA_DIRS=os.path.join(layer, "share")))
    return layer


def inside(prefix, work):
    """In the private mount namespace: the prefix over /usr, then the thumbnails."""
    # Where bubblewrap cannot make its namespaces, GNOME's library makes no thumbnail
    # of any file at all.
    sandbox = subprocess.run(["bwrap", "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev", "--unshare-all",
                              "--die-with-parent", "true"], capture_output=True, text=True)
    if sandbox.returncode != 0:
        skip(f"bubblewrap cannot make its sandbox here: {sandbox.stderr.strip()}")
    mime_layer = mime_database_layer(prefix, work)
    mounted = subprocess.run(["mount", "-t", "overlay", "overlay", "-o", f"ro,lowerdir={mime_layer}:{prefix}:/usr",
                              "/usr"], capture_output=True, text=True)
    if mounted.returncode != 0:
        skip(f"cannot lay the build over /usr with an overlay mount: {mounted.stderr.strip()}")
    if not os.path.exists("/usr/bin/lvl") or not os.path.exists(f"/usr/{THUMBNAILER_ENTRY}"):
        fail("lvl or the thumbnailer entry is not in /usr after laying the build over /usr")

    # Only /usr/share, which now holds our thumbnailer entry, and a settings backend of
    # its own: no thumbnailer or setting of the machine or its user takes part.
    env = private_environment(work, data_dirs="/usr/share", path="/usr/bin:/bin")
    env.update(GSETTINGS_BACKEND="memory", G_MESSAGES_DEBUG="GnomeDesktop")
    os.environ.clear()
    os.environ.update(env)
    # Imported only now: GIO and the factory read the environment once.
    import gi
    gi.require_version("GnomeDesktop", "3.0")
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib, GnomeDesktop

    # The library's debug messages name the command it runs (the proof that lvl ran
    # inside bubblewrap) and what a failed command wrote to its standard error.
    launched, complaints = [], []

    def on_debug(_domain, _level, message, _data=None):
        if message.startswith("About to launch script:"):
            launched.append(message)
        elif message.startswith("Failed to launch script:"):
            complaints.append(message)

    GLib.log_set_handler("GnomeDesktop", GLib.LogLevelFlags.LEVEL_DEBUG, on_debug, None)

    def content_type(path):
        return Gio.File.new_for_path(path).query_info("standard::content-type", Gio.FileQueryInfoFlags.NONE,
                                                      None).get_content_type()

    def factory(flavour):
        size = {"normal": GnomeDesktop.DesktopThumbnailSize.NORMAL, "large": GnomeDesktop.DesktopThumbnailSize.LARGE}
        return GnomeDesktop.DesktopThumbnailFactory.new(size[flavour])

    level = write_level(os.path.join(work, "my level.lvl"))
    uri, mime = Gio.File.new_for_path(level).get_uri(), content_type(level)
    if mime != LEVEL_TYPE:
        fail(f"{os.path.basename(level)} is {mime}, not {LEVEL_TYPE}")
    mtime = int(os.stat(level).st_mtime)
    for flavour, (square, (width, height)) in FLAVOURS.items():
        thumbnails = factory(flavour)
        if not thumbnails.can_thumbnail(uri, mime, mtime):
            fail(f"GNOME's thumbnail factory cannot thumbnail {LEVEL_TYPE} ({flavour})")
        launched.clear()
        try:
            pixbuf = thumbnails.generate_thumbnail(uri, mime)
        except GLib.Error as error:
            fail(f"GNOME's thumbnail factory failed {flavour}: {error.message} {complaints}")
        if pixbuf is None:
            fail(f"GNOME's thumbnail factory made no {flavour} thumbnail")
        command = f"lvl render --size {square} "
        if not any(message.split(":", 1)[1].strip().startswith("bwrap ") and command in message
                   for message in launched):
            fail(f"the factory did not run {command.strip()!r} inside bubblewrap: {launched}")
        if (pixbuf.get_width(), pixbuf.get_height()) != (width, height):
            fail(f"{flavour} picture is {pixbuf.get_width()}x{pixbuf.get_height()}, expected {width}x{height}")
        if not thumbnails.save_thumbnail(pixbuf, uri, mtime):
            fail(f"save_thumbnail failed ({flavour})")
        check_cached_thumbnail(work, uri, level, flavour, lvl="/usr/bin/lvl")
        if thumbnails.lookup(uri, mtime) != cached(work, uri, flavour):
            fail(f"the factory does not find its own {flavour} thumbnail: {thumbnails.lookup(uri, mtime)}")
        print(f"{flavour}: {width}x{height} with Thumb::URI {uri} and Thumb::MTime {mtime}")
    print(f"thumbnailer command: {launched[-1].strip()}")

    broken = write_level(os.path.join(work, "broken.lvl"), broken=True)
    uri, mtime = Gio.File.new_for_path(broken).get_uri(), int(os.stat(broken).st_mtime)
    thumbnails = factory("normal")
    try:
        pixbuf = thumbnails.generate_thumbnail(uri, LEVEL_TYPE)
        outcome = "none"
    except GLib.Error as error:
        pixbuf, outcome = None, f"error {error.message!r}"
    if pixbuf is not None:
        fail(f"a {pixbuf.get_width()}x{pixbuf.get_height()} picture of the broken level was made")
    check_no_thumbnail(work, uri, "the broken level")
    if not thumbnails.create_failed_thumbnail(uri, mtime):
        fail("create_failed_thumbnail failed")
    if not thumbnails.has_valid_failed_thumbnail(uri, mtime) or thumbnails.can_thumbnail(uri, LEVEL_TYPE, mtime):
        fail("the failure marker of the broken level does not stop another try")
    check_no_thumbnail(work, uri, "the broken level")
    print(f"broken level: {outcome}, no image, failure marker written")


if __name__ == "__main__":
    main()
