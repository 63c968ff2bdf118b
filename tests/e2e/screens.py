"""What both display servers' drivers share: screenshots, and waiting for a condition."""

import re
import subprocess
import time

COVERED = None  # a pixel hidden behind the pointer: neither right nor wrong


def wait_until(predicate, timeout=5.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


class Screenshot:
    """The whole screen as 8-bit RGB. `hidden` is a rectangle (left, top, right,
    bottom, exclusive) whose pixels the pointer may cover: a display server that
    draws the pointer into its screenshots sets it, and pixel() answers COVERED
    there."""

    def __init__(self, raw, width, height, hidden=None):
        self.raw, self.width, self.height, self.hidden = raw, width, height, hidden

    @classmethod
    def from_ppm(cls, data, hidden=None):
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        if not header:
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(header[1]), int(header[2])
        return cls(data[header.end():header.end() + width * height * 3], width, height, hidden)

    def pixel(self, x, y):
        if self.hidden and self.hidden[0] <= x < self.hidden[2] and self.hidden[1] <= y < self.hidden[3]:
            return COVERED
        i = (y * self.width + x) * 3
        return tuple(self.raw[i:i + 3])

    def save_png(self, path, region=None):
        """Writes the screen, or the region (left, top, width, height) of it, as PNG."""
        crop = ["-crop", "{2}x{3}+{0}+{1}".format(*region), "+repage"] if region else []
        subprocess.run(["convert", "-size", f"{self.width}x{self.height}", "-depth", "8", "rgb:-", *crop, path],
                       input=self.raw, check=False)
