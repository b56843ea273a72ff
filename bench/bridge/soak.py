#!/usr/bin/env python3
"""Bounded soak of the bridge on 127.0.0.1: slow clients, malformed requests and stalled large bodies run
together with normal GET /ping traffic. Prints the normal requests' p50/p99 and the server's memory and open
files before, during and after. Loopback only; ends on its own.

Usage: bench/bridge/soak.py [build-dir] [--hostile N] [--seconds S] [--program]
  --program: soak the built program's own bridge (build-dir/src/quillfen with a home of its own in a
             temporary folder; needs a display, e.g. under tools/desktop) instead of the bare bench server.
"""
import argparse
import asyncio
import multiprocessing
import os
import resource
import socket
import subprocess
import sys
import tempfile
import threading
import time


def proc_figures(pid):
    rss = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1]) // 1024
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    return rss, fds


def ping_once(port):
    start = time.perf_counter()
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(b"GET /ping HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port)
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    elapsed = (time.perf_counter() - start) * 1000
    return elapsed, data.startswith(b"HTTP/1.1 200")


def normal_traffic(port, stop, results):
    while not stop.is_set():
        try:
            results.append(ping_once(port))
        except OSError:
            results.append((float("inf"), False))
        time.sleep(0.005)


async def connect(port, stop):
    """A connection to the server, tried again while it refuses; None once stopped."""
    while not stop.is_set():
        try:
            return await asyncio.open_connection("127.0.0.1", port)
        except OSError:
            await asyncio.sleep(0.2)
    return None


async def slow_client(port, stop, counters):
    """Holds a connection with a header that never ends, one byte a second; opens a new one when dropped."""
    while (conn := await connect(port, stop)) is not None:
        reader, writer = conn
        counters["open"] += 1
        counters["connects"] += 1
        try:
            writer.write(b"GET /ping HTTP/1.1\r\nX-Slow: ")
            while not stop.is_set():
                await asyncio.sleep(1)
                writer.write(b"a")
                await writer.drain()
                if reader.at_eof():
                    break
        except (OSError, ConnectionError):
            pass
        finally:
            counters["open"] -= 1
            writer.close()


async def malformed_client(port, stop, counters):
    samples = [b"GARBAGE\r\n\r\n", b"\x00\xff\xfe\r\n\r\n", b"GET\r\n\r\n",
               b"POST /answer HTTP/1.1\r\nContent-Length: 9223372036854775807\r\n\r\n{}",
               b"GET /api/desktop\t HTTP/1.1\r\n\r\n", b"POST /voice?client=x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"]
    i = 0
    while not stop.is_set():
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
            writer.write(samples[i % len(samples)])
            await writer.drain()
            counters["malformed"] += 1
            try:
                await asyncio.wait_for(reader.read(4096), 0.5)
            finally:
                writer.close()
        except (OSError, asyncio.TimeoutError, ConnectionError):
            pass
        i += 1
        await asyncio.sleep(0.01)


async def stalled_body(port, stop, counters):
    """A large body that never finishes, then the connection is held."""
    while (conn := await connect(port, stop)) is not None:
        reader, writer = conn
        try:
            writer.write(b"POST /answer HTTP/1.1\r\nContent-Length: 1040000\r\n\r\n" + b"x" * 1000000)
            await writer.drain()
            counters["stalled"] += 1
            await reader.read(1)  # until the server drops it
        except (OSError, ConnectionError):
            await asyncio.sleep(0.2)
        finally:
            writer.close()


async def hostile(port, n, stalled, stop, counters):
    tasks = [asyncio.create_task(slow_client(port, stop, counters)) for _ in range(n)]
    tasks += [asyncio.create_task(malformed_client(port, stop, counters)) for _ in range(4)]
    tasks += [asyncio.create_task(stalled_body(port, stop, counters)) for _ in range(stalled)]
    while not stop.is_set():
        await asyncio.sleep(0.1)
    for t in tasks:
        t.cancel()
    await asyncio.gather(*tasks, return_exceptions=True)
    await asyncio.sleep(0.5)  # let the transports close


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_program(build, home):
    """The built program on a free port, once its bridge answers; its port."""
    program = os.path.join(build, "src/quillfen")
    if not os.access(program, os.X_OK):
        sys.exit(f"build {program} first")
    port = free_port()
    env = dict(os.environ, HOME=os.path.join(home, "home"), QUILLFEN_HOME=os.path.join(home, "quillfen-home"),
               XDG_RUNTIME_DIR=os.path.join(home, "run"))
    os.makedirs(env["HOME"])
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    log = open(os.path.join(home, "program.log"), "wb")
    proc = subprocess.Popen([program, "--port", str(port)], env=env, stdin=subprocess.DEVNULL, stdout=log,
                            stderr=log)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            if ping_once(port)[1]:
                return proc, port
        except OSError:
            time.sleep(0.2)
    proc.kill()
    sys.exit(f"the program's bridge did not answer on port {port}; see {log.name}")


def start_bench_server(build):
    server = os.path.join(build, "bench/bridge/bridge_bench_server")
    if not os.access(server, os.X_OK):
        sys.exit(f"build {server} first (ninja -C {build} bridge_bench_server)")
    proc = subprocess.Popen([server], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    return proc, int(proc.stdout.readline())


def percentile(values, p):
    values = sorted(values)
    if not values:
        return float("nan")
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def timed_pings(port, seconds, out):
    stop = threading.Event()
    results = []
    threading.Timer(seconds, stop.set).start()
    normal_traffic(port, stop, results)
    out.put(results)


def measure(port, seconds):
    """Normal requests for `seconds`, timed from a process of their own: the hostile clients' event loop
    shares this process's interpreter lock, and waiting for it is no part of the bridge's latency."""
    out = multiprocessing.Queue()
    timer = multiprocessing.Process(target=timed_pings, args=(port, seconds, out))
    timer.start()
    results = out.get()
    timer.join()
    ok = [ms for ms, good in results if good]
    return len(results), len(ok), percentile(ok, 50), percentile(ok, 99)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--hostile", type=int, default=2000)
    ap.add_argument("--stalled", type=int, default=200)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--program", action="store_true", help="soak the built program's bridge")
    args = ap.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    home = tempfile.TemporaryDirectory(prefix="quillfen-soak-")
    proc, port = start_program(args.build, home.name) if args.program else start_bench_server(args.build)
    try:
        time.sleep(0.5)
        rss0, fds0 = proc_figures(proc.pid)
        n0, ok0, p50q, p99q = measure(port, 3)
        print(f"quiet:   /ping p50 {p50q:.2f} ms, p99 {p99q:.2f} ms ({ok0}/{n0} answered); "
              f"server {rss0} MB resident, {fds0} open files")

        counters = {"open": 0, "connects": 0, "malformed": 0, "stalled": 0}
        stop = threading.Event()
        loop = asyncio.new_event_loop()
        th = threading.Thread(target=lambda: loop.run_until_complete(
            hostile(port, args.hostile, args.stalled, stop, counters)))
        th.start()
        time.sleep(3)  # let the hostile clients connect
        n1, ok1, p50, p99 = measure(port, args.seconds)
        rss1, fds1 = proc_figures(proc.pid)
        held = counters["open"]
        reconnects = counters["connects"] - args.hostile
        stop.set()
        th.join()
        loop.close()
        print(f"hostile: /ping p50 {p50:.2f} ms, p99 {p99:.2f} ms ({ok1}/{n1} answered) with {held} slow "
              f"connections open on the client's side ({reconnects} reconnects after the server dropped one), "
              f"{counters['malformed']} malformed requests, {counters['stalled']} stalled 1 MB bodies; "
              f"server {rss1} MB resident, {fds1} open files")
        time.sleep(5)  # the server notices the closed connections and gives memory back a second later
        rss2, fds2 = proc_figures(proc.pid)
        n2, ok2, p50a, p99a = measure(port, 2)
        print(f"after:   /ping p50 {p50a:.2f} ms, p99 {p99a:.2f} ms ({ok2}/{n2} answered); "
              f"server {rss2} MB resident ({rss2 - rss0:+d} MB from the start), {fds2} open files")
        print(f"goals: p99 under 10 ms with {args.hostile} hostile connections: "
              f"{'met' if p99 < 10 else 'missed'}; memory back within 10 MB: "
              f"{'met' if rss2 - rss0 <= 10 else 'missed'}")
    finally:
        proc.terminate()
        proc.wait()
        home.cleanup()


if __name__ == "__main__":
    main()
