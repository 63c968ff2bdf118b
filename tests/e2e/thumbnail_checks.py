"""What the thumbnail tests of real file-manager libraries share: the levels they offer,
the installed build they use, a private environment, and the checks of a thumbnail that
has appeared in the cache (size, Thumb::URI, Thumb::MTime, the picture lvl draws)."""

import hashlib
import os
import shutil
import struct
import subprocess
import sys

from level_files import GOLD, SNAKE, blank_level, level_bytes

SKIP = 77
LEVEL_TYPE = "application/x-leveleditor-level"
THUMBNAILER_ENTRY = "share/thumbnailers/org.leveleditor.Leveleditor.thumbnailer"
# The flavours of the thumbnail cache: the square a file manager asks for, and the
# picture lvl draws into it: whole cells of the largest side for which 68 x 40 cells
# fit the square (1 and 3 pixels).
FLAVOURS = {"normal": (128, (68, 40)), "large": (256, (204, 120))}


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def use_system_python():
    """Debian's GObject bindings belong to Debian's python3; another python3 found first
    in PATH (a pyenv, a virtualenv) hands over to it."""
    system_python = "/usr/bin/python3"
    if sys.executable != system_python and os.path.exists(system_python):
        try:
            import gi  # noqa: F401
        except ImportError:
            os.execv(system_python, [system_python, "-B", *sys.argv])


def require_tools(*tools):
    """Skips unless every (program, Debian package) is found in PATH."""
    for program, package in tools:
        if not shutil.which(program):
            skip(f"{program} is not installed (Debian package {package})")


def installed_prefix(args, work):
    """The prefix given as PREFIX, or the build of --build BUILD_DIR installed into work/prefix."""
    if args[0] == "--build":
        prefix = os.path.join(work, "prefix")
        subprocess.run(["cmake", "--install", args[1], "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    else:
        prefix = os.path.abspath(args[0])
    if not os.path.exists(os.path.join(prefix, THUMBNAILER_ENTRY)):
        fail(f"no thumbnailer entry {THUMBNAILER_ENTRY} in {prefix}")
    return prefix


def private_environment(work, data_dirs, path):
    """Everything the thumbnailing library and the test read or write lives in work: no
    home, cache, settings, display or session bus of the machine's user leaks in."""
    env = dict(os.environ,
               HOME=f"{work}/home", XDG_CACHE_HOME=f"{work}/cache", XDG_CONFIG_HOME=f"{work}/config",
               XDG_DATA_HOME=f"{work}/data", XDG_RUNTIME_DIR=f"{work}/runtime",
               XDG_DATA_DIRS=data_dirs, PATH=path)
    for name in ("home", "cache", "config", "data", "runtime"):
        os.mkdir(os.path.join(work, name), 0o700)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_DIRS"):
        env.pop(name, None)
    return env


def thumbnailed_level():
    """The level the thumbnail checks draw: the blank one, gold at (20, 10), the
    snake at (40, 30)."""
    grid = blank_level()
    grid[20, 10] = GOLD
    grid[40, 30] = SNAKE
    return level_bytes(grid)


def write_level(path, broken=False):
    """The thumbnailed level at `path`, or only its first 100 bytes (no level)."""
    data = thumbnailed_level()
    with open(path, "wb") as f:
        f.write(data[:100] if broken else data)
    return path


def cached(work, uri, flavour):
    """Where the freedesktop thumbnail cache keeps the flavour of the file at uri."""
    return os.path.join(work, "cache/thumbnails", flavour, hashlib.md5(uri.encode()).hexdigest() + ".png")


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


def check_cached_thumbnail(work, uri, level, flavour, lvl):
    """The flavour's thumbnail of level is in the cache, as large as lvl draws it, with
    the picture lvl draws and the Thumb::URI and Thumb::MTime chunks; returns its MTime."""
    square, drawn_size = FLAVOURS[flavour]
    image = cached(work, uri, flavour)
    if not os.path.exists(image):
        fail(f"no {flavour} thumbnail in the cache")
    size, texts = png_facts(image)
    if size != drawn_size:
        fail(f"{flavour} thumbnail is {size}, expected {drawn_size}")
    if texts.get("Thumb::URI") != uri:
        fail(f"{flavour} Thumb::URI is {texts.get('Thumb::URI')!r}, expected {uri!r}")
    # Whole seconds, or (as tumbler writes it) with the microseconds as well.
    mtime_ns = os.stat(level).st_mtime_ns
    mtime = texts.get("Thumb::MTime", "")
    if mtime not in (str(mtime_ns // 10**9), f"{mtime_ns // 10**9}.{mtime_ns // 1000 % 10**6:06d}"):
        fail(f"{flavour} Thumb::MTime is {mtime!r}, the level's time is {mtime_ns} ns")
    drawn = os.path.join(work, f"lvl-{flavour}.png")
    subprocess.run([lvl, "render", "--size", str(square), level, drawn], check=True)
    if pixels(image) != pixels(drawn):
        fail(f"the {flavour} thumbnail is not the picture lvl draws")
    return mtime


def check_no_thumbnail(work, uri, what):
    for flavour in FLAVOURS:
        if os.path.exists(cached(work, uri, flavour)):
            fail(f"a {flavour} thumbnail of {what} was made")
