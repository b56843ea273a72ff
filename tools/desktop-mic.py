#!/usr/bin/env python3
"""Test microphone feeder for tools/desktop.

PulseAudio's pipe source delivers nothing while no one writes to its pipe, so a recorder on the test desktop
would wait forever. This feeder writes to that pipe in real time: the samples that tests wrote to the input
FIFO (16 kHz mono s16le), and silence whenever there are none.

    desktop-mic.py <input fifo> <pulseaudio pipe>
"""
import os
import select
import sys
import time

RATE = 16000
FRAME = 2            # bytes per sample, mono s16le
TICK = 0.02          # seconds of audio per write
CHUNK = int(RATE * TICK) * FRAME


def main():
    src_path, sink_path = sys.argv[1], sys.argv[2]
    # read-write so that opening never blocks and the last writer closing is no end of file
    src = os.open(src_path, os.O_RDWR | os.O_NONBLOCK)
    sink = os.open(sink_path, os.O_WRONLY)
    pending = bytearray()
    start = time.monotonic()
    sent = 0
    while True:
        due = start + sent * TICK
        wait = due - time.monotonic()
        if wait > 0:
            readable, _, _ = select.select([src], [], [], wait)
            if readable:
                try:
                    pending += os.read(src, 1 << 16)
                except BlockingIOError:
                    pass
            continue
        chunk = bytes(pending[:CHUNK])
        del pending[:CHUNK]
        if len(chunk) < CHUNK:
            chunk += bytes(CHUNK - len(chunk))
        os.write(sink, chunk)
        sent += 1
        # after a long stall (machine busy), start the clock again instead of bursting
        if time.monotonic() - (start + sent * TICK) > 1.0:
            start = time.monotonic()
            sent = 0


if __name__ == "__main__":
    try:
        main()
    except (KeyboardInterrupt, BrokenPipeError):
        pass
