#!/usr/bin/python3
"""A slow ICMP echo responder for the ping tests.

Run inside a host's network namespace where the kernel ignores echoes
(net.ipv4.icmp_echo_ignore_all=1): it reads every echo request from a raw socket
and answers it after a fixed delay (default 50 ms), so the tests see a known
reply time. Prints "listening" once its socket is open; ends on SIGTERM.

Usage: echo-responder.py [delay-ms]
"""
import heapq
import select
import signal
import socket
import struct
import sys
import time


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def main():
    delay = (int(sys.argv[1]) if len(sys.argv) > 1 else 50) / 1000.0
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    sock = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
    print("listening", flush=True)
    due = []  # (time, sequence of arrival, reply bytes, address)
    arrivals = 0
    while True:
        timeout = max(0.0, due[0][0] - time.monotonic()) if due else None
        ready, _, _ = select.select([sock], [], [], timeout)
        if ready:
            packet, (source, _) = sock.recvfrom(65535)
            header_length = (packet[0] & 0x0F) * 4
            icmp = packet[header_length:]
            # Echo requests only; anything else (our own replies included) is not ours to answer.
            if len(icmp) >= 8 and icmp[0] == 8:
                body = b"\0\0\0\0" + icmp[4:]
                reply = bytearray(body)
                struct.pack_into("!H", reply, 2, checksum(bytes(reply)))
                arrivals += 1
                heapq.heappush(due, (time.monotonic() + delay, arrivals, bytes(reply), source))
        now = time.monotonic()
        while due and due[0][0] <= now:
            _, _, reply, source = heapq.heappop(due)
            sock.sendto(reply, (source, 0))


if __name__ == "__main__":
    main()
