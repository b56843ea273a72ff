"""The companion helper handoff.py driven as the program drives it, with stand-in engines on PATH."""
import hashlib
import http.client
import json
import os
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SCRIPT = os.path.join(SOURCE, "src", "agent", "handoff.py")
ENGINES = os.path.join(SOURCE, "tests", "fakes", "engines")


class HelperCase(unittest.TestCase):
    """A user home with ~/.quillfen, a bound project folder and a session note, all in a temporary folder."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        self.home = os.path.join(self.root, "user")
        self.project = os.path.join(self.root, "project")
        self.out = os.path.join(self.home, "Quillfen")
        for folder in (self.home, self.project, os.path.join(self.out, "notes"), os.path.join(self.out, "shots")):
            os.makedirs(folder, exist_ok=True)
        self.engine_log = os.path.join(self.root, "engine-log.jsonl")
        self.env = {
            "HOME": self.home,
            "PATH": ENGINES + os.pathsep + "/usr/bin:/bin",
            "FAKE_ENGINE_LOG": self.engine_log,
            "LANG": "C.UTF-8",
        }
        self.write_json(os.path.join(self.home, ".quillfen", "projects.json"),
                        {"bindings": {"Demo App": self.project}})
        self.note = self.write_note("tavu-20261216-101500", [
            {"id": 1, "x_px": 10, "y_px": 20, "pin_type": "bug", "status": "open", "note": "Save button too small"},
            {"id": 2, "x_px": 30, "y_px": 40, "pin_type": "bug", "status": "open", "note": "Title typo"},
        ])
        self.session = "tavu-20261216-101500"

    def tearDown(self):
        self.tmp.cleanup()

    # helpers

    def write_json(self, path, value):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(value, f)
        return path

    def read_json(self, path):
        with open(path, encoding="utf-8") as f:
            return json.load(f)

    def write_note(self, session, pins, **extra):
        note = {"schema": "quillfen-desktop-v1", "window": {"title": "Demo App"}, "app": {"name": "demo"},
                "pins": pins, "ts": "2026-12-16T10:15:00.000Z", "screenshot": None}
        note.update(extra)
        return self.write_json(os.path.join(self.out, "notes", session + ".json"), note)

    def put(self, rel, data, folder=None):
        path = os.path.join(folder or self.project, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return path

    def plan(self, **plan):
        self.env["FAKE_ENGINE_PLAN"] = self.write_json(os.path.join(self.root, "plan.json"), plan)

    def helper(self, *args, wait=True):
        cmd = ["/usr/bin/python3", SCRIPT, *args]
        if not wait:
            return subprocess.Popen(cmd, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        return subprocess.run(cmd, env=self.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)

    def autofix(self, round_number=1, *extra):
        return self.helper("autofix", self.note, "--round", str(round_number), *extra)

    def run_dir(self, *parts):
        return os.path.join(self.home, ".quillfen", "runs", self.session, *parts)

    def status(self):
        return self.read_json(self.run_dir("status.json"))

    def summary(self, round_number):
        return self.read_json(self.run_dir(f"round-{round_number}", "summary.json"))

    def log_text(self):
        with open(self.run_dir("log.txt"), encoding="utf-8") as f:
            return f.read()

    def engine_runs(self):
        with open(self.engine_log, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def tree(self):
        """Every file under the project with its bytes and permission bits."""
        found = {}
        for current, dirs, names in os.walk(self.project):
            for name in names:
                path = os.path.join(current, name)
                with open(path, "rb") as f:
                    found[os.path.relpath(path, self.project)] = (f.read(), stat.S_IMODE(os.stat(path).st_mode))
        return found


class AutofixTest(HelperCase):
    def test_a_round_runs_the_engine_in_the_project_and_writes_every_run_file(self):
        self.put("src/app.py", "size = 10\n")
        self.plan(sleep=0.8, write={"src/app.py": "size = 14\n"}, summary_en="Made the button bigger.",
                  verdicts={"2": "not-fixed"})
        proc = self.helper("autofix", self.note, "--round", "1", wait=False)
        seen = set()
        deadline = time.time() + 20
        while proc.poll() is None and time.time() < deadline:
            try:
                seen.add(self.status()["status"])
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        self.assertEqual(proc.wait(timeout=20), 0)
        self.assertIn("running", seen)

        status = self.status()
        self.assertEqual(status["status"], "done")
        self.assertEqual(status["round"], 1)
        self.assertEqual(status["folder"], os.path.realpath(self.project))
        self.assertEqual(status["summary_en"], "Made the button bigger.")

        rows = {row["id"]: row for row in self.summary(1)["pins"]}
        self.assertEqual(set(rows), {"1", "2"})
        self.assertEqual(rows["1"]["status"], "fixed")
        self.assertEqual(rows["2"]["status"], "not-fixed")
        self.assertEqual(rows["1"]["summary_zh"], "改好了")
        self.assertEqual(rows["1"]["files"], ["src/app.py"])
        self.assertIn("-size = 10\n+size = 14\n", rows["1"]["diff"])
        self.assertIn("--- a/src/app.py\n+++ b/src/app.py\n", rows["1"]["diff"])
        self.assertFalse(self.summary(1)["reverted"])

        pins = self.read_json(self.note)["pins"]
        self.assertEqual([p["status"] for p in pins], ["ai-fixed", "open"])
        self.assertTrue(os.path.getsize(self.run_dir("log.txt")) > 0)

        run = self.engine_runs()[0]
        self.assertEqual(run["program"], "claude")
        self.assertEqual(run["argv"][:3], ["-p", "--permission-mode", "acceptEdits"])
        self.assertEqual(os.path.realpath(run["cwd"]), os.path.realpath(self.project))
        self.assertIn("Pin ids: 1, 2", run["argv"][-1])

    def test_the_engine_comes_from_the_agent_settings(self):
        for engine, lead in (("codex", ["exec", "--full-auto"]), ("claude", ["-p", "--permission-mode", "acceptEdits"]),
                             ("", ["-p", "--permission-mode", "acceptEdits"])):
            with self.subTest(engine=engine):
                self.write_json(os.path.join(self.home, ".quillfen", "config.json"), {"engine": engine, "auto": True})
                self.assertEqual(self.autofix().returncode, 0)
                run = self.engine_runs()[-1]
                self.assertEqual(run["program"], engine or "claude")
                self.assertEqual(run["argv"][:-1], lead)

    def test_a_pin_sent_back_is_the_only_one_with_its_feedback(self):
        self.assertEqual(self.autofix(2, "--feedback", "pin 2: 请再看这颗钉子", "--pin", "2").returncode, 0)
        prompt = self.engine_runs()[0]["argv"][-1]
        self.assertIn("Pin ids: 2\n", prompt)
        self.assertIn("请再看这颗钉子", prompt)
        self.assertEqual([row["id"] for row in self.summary(2)["pins"]], ["2"])
        self.assertEqual(self.status()["round"], 2)

    def test_confirmed_pins_are_left_out(self):
        self.write_note(self.session, [{"id": 1, "status": "confirmed"}, {"id": 2, "status": "open"}])
        self.autofix()
        self.assertEqual([row["id"] for row in self.summary(1)["pins"]], ["2"])
        self.assertEqual(self.read_json(self.note)["pins"][0]["status"], "confirmed")

    def test_an_answer_without_a_result_leaves_every_pin_unsure(self):
        self.plan(write={"a.txt": "x\n"}, result=False)
        self.assertEqual(self.autofix().returncode, 0)
        rows = self.summary(1)["pins"]
        self.assertEqual({row["status"] for row in rows}, {"unsure"})
        self.assertEqual(rows[0]["files"], ["a.txt"])
        self.assertNotIn("summary_en", self.status())
        self.assertIn("summary_line", self.status())
        self.assertEqual([p["status"] for p in self.read_json(self.note)["pins"]], ["open", "open"])

    def test_failures_end_with_a_failed_status_and_the_reason(self):
        cases = [
            ("engine exits with an error", lambda: self.plan(write={"a.txt": "half\n"}, exit=3),
             "claude exited with status 3", True),
            ("engine not installed", lambda: self.env.update(PATH="/usr/bin:/bin"),
             "the engine program claude is not on PATH", False),
            ("unknown engine", lambda: self.write_json(os.path.join(self.home, ".quillfen", "config.json"),
                                                       {"engine": "gpt"}), "unknown engine 'gpt'", False),
            ("no binding", lambda: self.write_json(os.path.join(self.home, ".quillfen", "projects.json"), {}),
             "no project folder is bound to 'Demo App'", False),
            ("bound folder gone", lambda: self.write_json(os.path.join(self.home, ".quillfen", "projects.json"),
                                                          {"bindings": {"Demo App": self.project + "-gone"}}),
             "does not exist", False),
            ("note not JSON", lambda: self.put(self.note, "{broken"), "cannot read the note", False),
        ]
        for name, arrange, error, has_summary in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                arrange()
                self.assertEqual(self.autofix().returncode, 1)
                status = self.status()
                self.assertEqual(status["status"], "failed")
                self.assertIn(error, status["error"])
                self.assertEqual(os.path.exists(self.run_dir("round-1", "summary.json")), has_summary)
                self.assertIn("failed" if not has_summary else "exited", self.log_text())

    def test_a_failed_round_still_records_its_changes_and_marks_nothing(self):
        self.plan(write={"a.txt": "half\n"}, exit=2)
        self.autofix()
        self.assertEqual(self.summary(1)["pins"][0]["files"], ["a.txt"])
        self.assertEqual([p["status"] for p in self.read_json(self.note)["pins"]], ["open", "open"])

    def test_a_note_page_origin_finds_its_binding(self):
        self.write_note(self.session, [{"id": 1, "page": {"url": "  http://Example.test:8080/a/b?q=1#x "}}],
                        window={"title": "Other"})
        self.write_json(os.path.join(self.home, ".quillfen", "projects.json"),
                        {"bindings": {"http://Example.test:8080": self.project}})
        self.assertEqual(self.autofix().returncode, 0)
        self.assertEqual(self.status()["status"], "done")


class RevertTest(HelperCase):
    def setUp(self):
        super().setUp()
        self.put("keep.txt", "untouched\n")
        self.put("src/app.py", "size = 10\n")
        self.put("old.bin", b"\x00\x01\x02")
        os.chmod(self.put("run.sh", "#!/bin/sh\necho old\n"), 0o755)

    def revert(self, round_number):
        return self.helper("revert", self.session, str(round_number))

    def test_revert_restores_the_files_exactly(self):
        before = self.tree()
        self.plan(write={"src/app.py": "size = 14\n", "new/dir/added.txt": "new\n", "run.sh": "#!/bin/sh\necho new\n"},
                  delete=["old.bin"])
        self.assertEqual(self.autofix().returncode, 0)
        self.assertNotEqual(self.tree(), before)

        self.assertEqual(self.revert(1).returncode, 0)
        self.assertEqual(self.tree(), before)
        self.assertFalse(os.path.exists(os.path.join(self.project, "new")))
        self.assertTrue(self.summary(1)["reverted"])
        # A second revert finds nothing left to undo and still succeeds.
        self.assertEqual(self.revert(1).returncode, 0)
        self.assertEqual(self.tree(), before)

    def test_revert_undoes_only_its_own_round(self):
        self.plan(write={"src/app.py": "size = 14\n"})
        self.autofix(1)
        self.plan(write={"keep.txt": "round two\n"})
        self.autofix(2)
        self.assertEqual(self.revert(1).returncode, 0)
        tree = self.tree()
        self.assertEqual(tree["src/app.py"][0], b"size = 10\n")
        self.assertEqual(tree["keep.txt"][0], b"round two\n")
        self.assertFalse(self.summary(2)["reverted"])

    def test_a_file_changed_after_the_round_stops_the_revert_before_anything_changes(self):
        self.plan(write={"src/app.py": "size = 14\n", "keep.txt": "agent\n"})
        self.autofix()
        self.put("src/app.py", "size = 99  # the user's own edit\n")
        edited = self.tree()
        self.assertEqual(self.revert(1).returncode, 1)
        self.assertEqual(self.tree(), edited)
        self.assertFalse(self.summary(1)["reverted"])
        self.assertIn("src/app.py", self.log_text())

    def test_files_git_ignores_are_neither_recorded_nor_undone(self):
        git = ["git", "-C", self.project, "-c", "user.name=t", "-c", "user.email=t@t"]
        subprocess.run(git + ["init", "-q"], check=True)
        self.put(".gitignore", "build/\n*.log\n")
        self.put("build/big.bin", b"\x01" * 4096)
        subprocess.run(git + ["add", "-A"], check=True)
        subprocess.run(git + ["commit", "-qm", "base"], check=True)
        self.plan(write={"src/app.py": "size = 14\n", "build/out.o": "object\n", "run.log": "log\n",
                         "gen/new.txt": "x\n"}, append={".gitignore": "gen/\n"})
        self.assertEqual(self.autofix().returncode, 0)
        recorded = [c["path"] for c in self.read_json(self.run_dir("round-1", "changes.json"))["files"]]
        self.assertEqual(recorded, [".gitignore", "src/app.py"])
        stored = [n for _, _, names in os.walk(self.run_dir("objects")) for n in names]
        with open(os.path.join(self.project, "build", "big.bin"), "rb") as f:
            big_digest = hashlib.sha256(f.read()).hexdigest()
        self.assertNotIn(big_digest, stored)

        self.assertEqual(self.revert(1).returncode, 0)
        tree = self.tree()
        self.assertEqual(tree["src/app.py"][0], b"size = 10\n")
        self.assertEqual(tree[".gitignore"][0], b"build/\n*.log\n")
        self.assertIn("build/out.o", tree, "ignored output stays")

    def test_revert_refuses_what_it_cannot_do(self):
        self.autofix()
        for name, args in (("unknown round", [self.session, "7"]), ("unknown session", ["tavu-none", "1"]),
                           ("session leaving the runs folder", ["..", "1"]), ("round 0", [self.session, "0"])):
            with self.subTest(name):
                self.assertNotEqual(self.helper("revert", *args).returncode, 0)


class BridgeTest(HelperCase):
    def setUp(self):
        super().setUp()
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        self.env["QUILLFEN_APP_PORT"] = "18763"
        self.proc = self.helper("bridge", "--port", str(self.port), wait=False)
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return
            except OSError:
                time.sleep(0.05)
        self.fail("the bridge did not listen")

    def tearDown(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        super().tearDown()

    def get(self, path, host=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        conn.putrequest("GET", path, skip_host=True)
        conn.putheader("Host", f"127.0.0.1:{self.port}" if host is None else host)
        conn.endheaders()
        response = conn.getresponse()
        body = response.read()
        conn.close()
        return response.status, response.getheader("Content-Type", ""), body

    def test_the_workbench_lists_notes_with_their_screenshot_pins_and_run_state(self):
        self.put("tavu-1.png", b"\x89PNG fake", folder=os.path.join(self.out, "shots"))
        self.write_note(self.session, [{"id": 1, "status": "open", "note": "<script>alert(1)</script> & more"}],
                        screenshot="tavu-1.png", window={"title": "Demo <b>App</b>"})
        self.write_json(self.run_dir("status.json"), {"status": "done", "round": 2})
        status, kind, body = self.get("/app/")
        page = body.decode("utf-8")
        self.assertEqual(status, 200)
        self.assertIn("text/html", kind)
        self.assertIn(self.session, page)
        self.assertIn("&lt;script&gt;alert(1)&lt;/script&gt; &amp; more", page)
        self.assertNotIn("<script>", page)
        self.assertIn("Demo &lt;b&gt;App&lt;/b&gt;", page)
        self.assertIn("autofix done, round 2", page)
        self.assertIn("src='/app/shots/tavu-1.png'", page)
        self.assertEqual(self.get("/app/shots/tavu-1.png")[2], b"\x89PNG fake")

        status, kind, body = self.get("/api/notes")
        listing = json.loads(body)["notes"]
        self.assertEqual(listing[0]["id"], self.session)
        self.assertEqual(listing[0]["run"]["status"], "done")
        self.assertEqual(json.loads(self.get("/api/notes/" + self.session)[2])["pins"][0]["id"], 1)

    def test_only_its_own_loopback_hosts_are_answered(self):
        cases = [
            (f"127.0.0.1:{self.port}", 200), (f"localhost:{self.port}", 200), (f"LOCALHOST:{self.port}", 200),
            ("127.0.0.1:18763", 200), ("evil.test", 403), (f"evil.test:{self.port}", 403), ("127.0.0.1", 403),
            ("127.0.0.1:1", 403), ("", 403),
        ]
        for host, expected in cases:
            with self.subTest(host=host):
                self.assertEqual(self.get("/app", host=host)[0], expected)

    def test_names_from_requests_never_leave_their_folder(self):
        self.put("secret.json", "{}", folder=self.home)
        for path in ("/app/shots/..%2F..%2Fsecret.png", "/app/shots/.hidden.png", "/api/notes/..%2Fsecret",
                     "/api/runs/..", "/api/notes/missing", "/nothing"):
            with self.subTest(path=path):
                self.assertEqual(self.get(path)[0], 404)

    def test_one_request_per_connection_then_sigterm_ends_it(self):
        with socket.create_connection(("127.0.0.1", self.port), timeout=5) as s:
            s.sendall(f"GET /api/notes HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\n\r\n".encode())
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        self.assertTrue(data.startswith(b"HTTP/1.0 200"))
        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.proc.wait(timeout=5), 0)


if __name__ == "__main__":
    unittest.main()
