#!/usr/bin/python3
"""A serial temperature device as the server sees it: two line feeds in a row ask for the
readings, and it answers with the text of the reply file (its lines sent with CR LF: one
reading in degrees Fahrenheit per probe, then a battery line "Bat ..."). Without a reply
file it stays silent. The file is read at each request, so a test can change it between
requests.
usage: device.py <device> <reply file> <ready file>
"""
import os
import sys


def main():
    device, reply_path, ready = sys.argv[1:4]
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
    open(ready, "w").close()
    buffer = b""
    while True:
        try:
            data = os.read(fd, 4096)
        except OSError:
            return
        if not data:
            return
        buffer += data
        while b"\n\n" in buffer:
            buffer = buffer[buffer.index(b"\n\n") + 2:]
            try:
                with open(reply_path, "rb") as reply:
                    text = reply.read()
            except FileNotFoundError:
                continue
            lines = text.replace(b"\r\n", b"\n").split(b"\n")
            os.write(fd, b"".join(line + b"\r\n" for line in lines if line))


if __name__ == "__main__":
    main()
