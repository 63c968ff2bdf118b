"""A minimal RFB (VNC) client for input only: pointer and key events.

Speaks version 3.8 with the security type None, sends ClientInit and then only
PointerEvent and KeyEvent messages. Whatever the server sends after ServerInit
(framebuffer updates are never asked for, but a server may still send a bell or a
clipboard) is left unread; the socket's buffer is ample for that.
"""

import socket
import struct

# Button mask bits of a PointerEvent.
LEFT, MIDDLE, RIGHT = 1, 2, 4

# X keysyms of the keys the tests press; printable ASCII is its own keysym.
KEYSYMS = {"Return": 0xFF0D, "Tab": 0xFF09, "Escape": 0xFF1B, "BackSpace": 0xFF08, "End": 0xFF57,
           "Home": 0xFF50, "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54, "Page_Up": 0xFF55,
           "Page_Down": 0xFF56, "space": 0x20, "Shift_L": 0xFFE1, "Control_L": 0xFFE3}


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

    def close(self):
        self.sock.close()
