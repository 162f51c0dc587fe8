#!/usr/bin/python3
"""A GSM phone as the server sees it on a serial port: text-mode AT commands, enough to take
SMS. Reads and answers on the device given (one end of a socat pseudo-terminal pair) and
records what it received in a log, one line each, texts hex-encoded after an "x":
  command x<hex>                 a command line (CR ends it)
  message x<hex number> x<hex>   a message taken (Ctrl-Z ended it)
  cancel x<hex>                  a message dropped (ESC ended it)
usage: phone.py <device> <log> <ready file> [--pin <pin>] [--cms-error <n>] [--silent]
"""
import os
import re
import sys


def main():
    device, log_path, ready = sys.argv[1:4]
    pin, cms_error, silent = "", 0, False
    rest = sys.argv[4:]
    while rest:
        if rest[0] == "--pin":
            pin, rest = rest[1], rest[2:]
        elif rest[0] == "--cms-error":
            cms_error, rest = int(rest[1]), rest[2:]
        elif rest[0] == "--silent":
            silent, rest = True, rest[1:]
        else:
            sys.exit("phone.py: unknown option " + rest[0])
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
    log = open(log_path, "a", buffering=1)
    open(ready, "w").close()
    pin_entered = not pin
    number = None  # set while a message text is read
    buffer = b""
    skip_lf = False

    def hexed(data):
        return "x" + data.hex()

    def answer(text):
        if not silent:
            os.write(fd, text.encode("latin-1"))

    while True:
        try:
            data = os.read(fd, 4096)
        except OSError:
            return
        if not data:
            return
        buffer += data
        while buffer:
            if number is not None:
                if skip_lf:
                    # The LF after the command's CR belongs to the command, not to the text.
                    skip_lf = False
                    if buffer.startswith(b"\n"):
                        buffer = buffer[1:]
                        continue
                end = min((i for i in (buffer.find(b"\x1a"), buffer.find(b"\x1b")) if i >= 0),
                          default=-1)
                if end < 0:
                    break
                text, ended_by, buffer = buffer[:end], buffer[end:end + 1], buffer[end + 1:]
                if ended_by == b"\x1b":
                    log.write("cancel %s\n" % hexed(text))
                    answer("\r\nOK\r\n")
                else:
                    log.write("message %s %s\n" % (hexed(number), hexed(text)))
                    if cms_error:
                        answer("\r\n+CMS ERROR: %d\r\n" % cms_error)
                    else:
                        answer("\r\n+CMGS: 7\r\n\r\nOK\r\n")
                number = None
                continue
            end = buffer.find(b"\r")
            if end < 0:
                break
            line, buffer = buffer[:end].strip(b"\n").strip(), buffer[end + 1:]
            if not line:
                continue
            log.write("command %s\n" % hexed(line))
            command = line.decode("latin-1")
            upper = command.upper()
            cmgs = re.fullmatch(r'AT\+CMGS="([^"]*)"', command, re.IGNORECASE)
            cpin = re.fullmatch(r'AT\+CPIN="([^"]*)"', command, re.IGNORECASE)
            if upper == "AT+CPIN?":
                answer("\r\n+CPIN: %s\r\n\r\nOK\r\n" % ("READY" if pin_entered else "SIM PIN"))
            elif cpin:
                if cpin.group(1) == pin:
                    pin_entered = True
                    answer("\r\nOK\r\n")
                else:
                    answer("\r\n+CME ERROR: 16\r\n")
            elif upper in ("AT", "ATZ", "ATE0", "AT+CMGF=1"):
                answer("\r\nOK\r\n")
            elif cmgs:
                if not pin_entered:
                    answer("\r\n+CMS ERROR: 311\r\n")
                else:
                    number = cmgs.group(1).encode("latin-1")
                    skip_lf = True
                    answer("\r\n> ")
            else:
                answer("\r\nERROR\r\n")


if __name__ == "__main__":
    main()
