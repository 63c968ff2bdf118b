"""A minimal RFB (VNC) client: pointer and key events, and, on request, the
screen's changed pixels.

Speaks version 3.8 with the security type None and sends ClientInit. A user of the
input methods alone (the e2e tests) then sends only PointerEvent and KeyEvent
messages; whatever the server sends after ServerInit (framebuffer updates are not
asked for, but a server may still send a bell or a clipboard) is left unread; the
socket's buffer is ample for that. watch_screen, request_update and read_update
(for bench/measure-input-wayland) ask for framebuffer updates on the same
connection, uncompressed, and read them.
"""

import select
import socket
import struct
import time

# Button mask bits of a PointerEvent.
LEFT, MIDDLE, RIGHT = 1, 2, 4

# X keysyms of the keys the tests press; printable ASCII is its own keysym.
KEYSYMS = {"Return": 0xFF0D, "Tab": 0xFF09, "Escape": 0xFF1B, "BackSpace": 0xFF08, "End": 0xFF57,
           "Home": 0xFF50, "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54, "Page_Up": 0xFF55,
           "Page_Down": 0xFF56, "space": 0x20, "Shift_L": 0xFFE1, "Control_L": 0xFFE3, "F1": 0xFFBE,
           "plus": 0x2B, "minus": 0x2D, "equal": 0x3D, "KP_Add": 0xFFAB}


class RfbError(Exception):
    pass


def _read_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise RfbError("the server closed the connection during the handshake")
        data += chunk
    return data


def _read_large(sock, count):
    """`count` bytes of a message after the handshake, read into one buffer."""
    data = bytearray(count)
    view = memoryview(data)
    done = 0
    while done < count:
        received = sock.recv_into(view[done:])
        if not received:
            raise RfbError("the server closed the connection")
        done += received
    return data


# Encoding number of raw (uncompressed) pixels, the only one watch_screen accepts.
RAW = 0


class RfbInput:
    def __init__(self, path, timeout=10.0):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(path)
        version = _read_exactly(self.sock, 12)
        if not version.startswith(b"RFB 003."):
            raise RfbError(f"not an RFB server: {version!r}")
        self.sock.sendall(b"RFB 003.008\n")
        (count,) = _read_exactly(self.sock, 1)
        if count == 0:
            (length,) = struct.unpack(">I", _read_exactly(self.sock, 4))
            raise RfbError(_read_exactly(self.sock, length).decode(errors="replace"))
        if 1 not in _read_exactly(self.sock, count):
            raise RfbError("the server does not offer the security type None")
        self.sock.sendall(b"\x01")
        (result,) = struct.unpack(">I", _read_exactly(self.sock, 4))
        if result != 0:
            raise RfbError("the server refused the security type None")
        self.sock.sendall(b"\x01")  # ClientInit: share the desktop
        self.width, self.height = struct.unpack(">HH", _read_exactly(self.sock, 4))
        _read_exactly(self.sock, 16)  # pixel format
        (name_length,) = struct.unpack(">I", _read_exactly(self.sock, 4))
        _read_exactly(self.sock, name_length)
        self.buttons = 0
        self.position = (0, 0)

    def pointer(self, x, y, buttons=None):
        """Moves the pointer to (x, y) with the given buttons held (by default the
        ones held now)."""
        if buttons is not None:
            self.buttons = buttons
        self.position = (x, y)
        self.sock.sendall(struct.pack(">BBHH", 5, self.buttons, x, y))

    def press(self, button):
        self.pointer(*self.position, self.buttons | button)

    def release(self, button):
        self.pointer(*self.position, self.buttons & ~button)

    def key(self, name, down):
        keysym = KEYSYMS[name] if name in KEYSYMS else ord(name)
        self.sock.sendall(struct.pack(">BBxxI", 4, 1 if down else 0, keysym))

    def tap(self, name):
        self.key(name, True)
        self.key(name, False)

    def type_text(self, text):
        """Types printable ASCII, with Shift held for capitals."""
        for char in text:
            shifted = char.isupper()
            if shifted:
                self.key("Shift_L", True)
            self.tap(char)
            if shifted:
                self.key("Shift_L", False)

    def watch_screen(self):
        """Asks for pixels of 32 bits, the bytes blue, green, red and an unused one
        (little-endian, red in bits 16 to 23), sent raw. Call once, before the
        first request_update."""
        # SetPixelFormat: 32 bits per pixel, depth 24, little-endian, true colour,
        # each colour 0..255, red, green and blue shifted by 16, 8 and 0 bits.
        self.sock.sendall(struct.pack(">B3xBBBBHHHBBB3x", 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
        # SetEncodings: raw only.
        self.sock.sendall(struct.pack(">BxHi", 2, 1, RAW))

    def request_update(self, x, y, width, height, incremental=True):
        """Asks for one framebuffer update of the area: when incremental, once some
        of it has changed since the last update sent, with the changed parts;
        otherwise at once, with all of it."""
        self.sock.sendall(struct.pack(">BBHHHH", 3, 1 if incremental else 0, x, y, width, height))

    def read_update(self, deadline):
        """Reads what the server sends until one whole framebuffer update has come
        and returns its rectangles as (x, y, width, height, pixels), the pixels as
        watch_screen asked for them, row by row. Returns None when no update has
        begun by `deadline` (a time.monotonic() value). Bells and clipboard texts
        that come first are read and dropped."""
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.sock], [], [], left)[0]:
                return None
            (kind,) = _read_large(self.sock, 1)
            if kind == 0:  # FramebufferUpdate
                (count,) = struct.unpack(">xH", _read_large(self.sock, 3))
                rectangles = []
                for _ in range(count):
                    x, y, width, height, encoding = struct.unpack(">HHHHi", _read_large(self.sock, 12))
                    if encoding != RAW:
                        raise RfbError(f"the server sent a rectangle in encoding {encoding}, not raw")
                    rectangles.append((x, y, width, height, _read_large(self.sock, width * height * 4)))
                return rectangles
            if kind == 1:  # SetColourMapEntries: not used with true colour, but skipped whole
                _, colours = struct.unpack(">xHH", _read_large(self.sock, 5))
                _read_large(self.sock, colours * 6)
            elif kind == 2:  # Bell
                pass
            elif kind == 3:  # ServerCutText
                (length,) = struct.unpack(">3xI", _read_large(self.sock, 7))
                _read_large(self.sock, length)
            else:
                raise RfbError(f"the server sent a message of unknown type {kind}")

    def close(self):
        self.sock.close()
