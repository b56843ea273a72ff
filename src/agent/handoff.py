#!/usr/bin/python3
"""Quillfen's companion helper.

  handoff.py bridge --port P
      Serves the record workbench (/app) and its JSON (/api/) on 127.0.0.1:P, one request per connection,
      until SIGTERM.
  handoff.py autofix NOTE --round N [--feedback TEXT] [--pin ID]
      Lets the configured agent engine (claude or codex) change the project bound to the note, records the
      round's changes and writes the run's status.json, round-N/summary.json and log.txt.
  handoff.py revert SESSION N
      Undoes exactly the changes recorded for round N and marks the round reverted. Exit status 0 on success.

Python 3 standard library only.
"""

import argparse
import datetime
import difflib
import hashlib
import html
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import traceback
import urllib.parse

RESULT_MARK = "QUILLFEN_RESULT"
ENGINES = ("claude", "codex")
# Folders the round's record leaves alone: version control, installed packages, caches and Quillfen's own.
SKIPPED_DIRS = {".git", ".hg", ".svn", "node_modules", "__pycache__", ".quillfen", ".brevok"}
DIFF_LIMIT = 200_000
SAFE_NAME = re.compile(r"^[A-Za-z0-9_][A-Za-z0-9._-]*$")


# ---------------------------------------------------------------------------------------------------------
# Files and places


def user_home():
    return os.path.expanduser("~")


def dot_dir():
    return os.path.join(user_home(), ".quillfen")


def runs_dir():
    return os.path.join(dot_dir(), "runs")


def env_value(key):
    for prefix in ("QUILLFEN_", "BREVOK_"):
        value = os.environ.get(prefix + key)
        if value:
            return value
    return None


def program_home():
    configured = env_value("HOME")
    if configured:
        return configured
    fresh = os.path.join(user_home(), "Quillfen")
    legacy = os.path.join(user_home(), "Brevok")
    if not os.path.exists(fresh) and os.path.exists(legacy):
        return legacy
    return fresh


def output_root():
    """The program's output root: a configured folder always lies inside the home directory."""
    value = env_value("OUTPUT_DIR")
    if value is None and "TAVU_OUTPUT_DIR" in os.environ:
        value = os.environ["TAVU_OUTPUT_DIR"]
    if not value:
        return program_home()
    relative = value.lstrip("/")
    return os.path.join(user_home(), relative) if relative else user_home()


def read_json_object(path):
    try:
        with open(path, "rb") as f:
            value = json.loads(f.read().decode("utf-8"))
    except (OSError, ValueError):
        return None
    return value if isinstance(value, dict) else None


def write_atomic(path, data, mode=None):
    folder = os.path.dirname(path) or "."
    os.makedirs(folder, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".tmp-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        if mode is not None:
            os.chmod(tmp, mode)
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def json_bytes(value, sort_keys=True):
    return (json.dumps(value, indent=4, sort_keys=sort_keys, ensure_ascii=False) + "\n").encode("utf-8")


def write_json(path, value):
    write_atomic(path, json_bytes(value))


def valid_name(text):
    """A session id or file name that stays one path segment."""
    return isinstance(text, str) and bool(SAFE_NAME.match(text)) and text not in (".", "..")


class RunLog:
    """Appends time-stamped lines to the run's log.txt."""

    def __init__(self, path):
        self.path = path

    def write(self, text):
        os.makedirs(os.path.dirname(self.path), exist_ok=True)
        stamp = datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S")
        with open(self.path, "a", encoding="utf-8", errors="replace") as f:
            for line in str(text).splitlines() or [""]:
                f.write(f"{stamp} {line}\n")


# ---------------------------------------------------------------------------------------------------------
# Agent settings and project bindings (the app's ~/.quillfen/config.json and projects.json)


def load_engine():
    config = read_json_object(os.path.join(dot_dir(), "config.json")) or {}
    engine = config.get("engine")
    if not isinstance(engine, str) or not engine:
        return "claude"
    return engine


def split_origin(address):
    """Scheme, host as written and optional port of an address, or None when it is no origin."""
    if any(c.isspace() or ord(c) < 32 or ord(c) == 127 or c in '<>"{}|\\^`' for c in address):
        return None
    colon = address.find(":")
    if colon <= 0 or not re.match(r"^[A-Za-z][A-Za-z0-9+.-]*$", address[:colon]):
        return None
    if not address[colon + 1:].startswith("//"):
        return None
    start = colon + 3
    end = len(address)
    for stop in "/?#":
        at = address.find(stop, start)
        if at != -1 and at < end:
            end = at
    authority = address[start:end].rpartition("@")[2]
    port_text = ""
    if authority.startswith("["):
        close = authority.find("]")
        if close == -1:
            return None
        host = authority[: close + 1]
        rest = authority[close + 1:]
        if rest:
            if not rest.startswith(":"):
                return None
            port_text = rest[1:]
        if len(host) <= 2:
            return None
    else:
        host, _, port_text = authority.partition(":")
    if not host:
        return None
    port = None
    if port_text:
        if not port_text.isdigit() or int(port_text) > 65535:
            return None
        port = int(port_text)
    return address[:colon], host, port


def normalize_target(target):
    trimmed = target.strip()
    if "://" not in trimmed:
        return trimmed
    origin = split_origin(trimmed)
    if origin is None:
        return trimmed
    scheme, host, port = origin
    return f"{scheme}://{host}" + (f":{port}" if port is not None else "")


def binding_target(note):
    pins = note.get("pins")
    if isinstance(pins, list):
        for pin in pins:
            page = pin.get("page") if isinstance(pin, dict) else None
            url = page.get("url") if isinstance(page, dict) else None
            if isinstance(url, str):
                target = normalize_target(url)
                if "://" in target:
                    return target
    for key, field in (("window", "title"), ("app", "name")):
        holder = note.get(key)
        value = holder.get(field) if isinstance(holder, dict) else None
        if isinstance(value, str) and value.strip():
            return value.strip()
    return ""


def lookup_folder(target):
    projects = read_json_object(os.path.join(dot_dir(), "projects.json")) or {}
    bindings = projects.get("bindings")
    if not isinstance(bindings, dict):
        return None
    for key in (normalize_target(target), target):
        folder = bindings.get(key)
        if isinstance(folder, str) and folder:
            return folder
    return None


# ---------------------------------------------------------------------------------------------------------
# Pins


def json_int(value):
    """The app's lenient integer: numbers truncated toward zero, texts of strict decimal digits."""
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, (int, float)):
        try:
            return int(value)
        except (OverflowError, ValueError):
            return 0
    if isinstance(value, str) and re.fullmatch(r"[+-]?[0-9]+", value):
        return int(value)
    return 0


def pin_id_text(pin, index):
    raw = pin.get("id")
    if isinstance(raw, str) and raw and not re.fullmatch(r"[+-]?[0-9]+", raw):
        return raw
    number = json_int(raw)
    return str(number) if number != 0 else str(index + 1)


def pins_for_round(note, pin_arg):
    """(id text, pin) of the pins this round works on: the one asked for, else every pin not confirmed."""
    pins = note.get("pins")
    if not isinstance(pins, list):
        return []
    chosen = []
    for index, pin in enumerate(pins):
        if not isinstance(pin, dict):
            continue
        pid = pin_id_text(pin, index)
        if pin_arg:
            if pid == pin_arg or pid == pin_id_text({"id": pin_arg}, index):
                chosen.append((pid, pin))
        elif pin.get("status") != "confirmed":
            chosen.append((pid, pin))
    return chosen


def build_prompt(note, chosen, feedback):
    rules = note.get("handoff_rules") if isinstance(note.get("handoff_rules"), str) else ""
    lines = []
    if rules.strip():
        lines += [rules.strip(), ""]
    lines += [
        "You are fixing the app in the current folder. A developer marked up its screen with numbered pins;",
        "each pin below is one thing to change. Make the changes in the files of this folder.",
        "",
        "Pin ids: " + ", ".join(pid for pid, _ in chosen),
        "",
    ]
    for pid, pin in chosen:
        entry = {k: pin[k] for k in ("pin_type", "note", "ocr_nearby", "window", "page", "x_px", "y_px") if k in pin}
        lines.append(f"Pin {pid}: " + json.dumps(entry, ensure_ascii=False, sort_keys=True))
    window = note.get("window")
    app = note.get("app")
    if isinstance(app, dict) and isinstance(app.get("name"), str):
        lines.append("Application: " + app["name"])
    if isinstance(window, dict) and isinstance(window.get("title"), str):
        lines.append("Window: " + window["title"])
    if feedback:
        lines += ["", "The developer sent this back after the last round: " + feedback]
    lines += [
        "",
        f"When you are done, end your answer with a line holding only {RESULT_MARK} followed by one JSON object:",
        '{"summary_en": "one English sentence on the round", "pins": [{"id": "<pin id>", '
        '"status": "fixed" or "not-fixed" or "unsure", "summary_zh": "<short Chinese account>", '
        '"files": ["<changed file, relative to this folder>"]}]}',
    ]
    return "\n".join(lines) + "\n"


def engine_command(engine, prompt):
    if engine == "codex":
        return ["codex", "exec", "--full-auto", prompt]
    return ["claude", "-p", "--permission-mode", "acceptEdits", prompt]


def parse_result(output):
    """The JSON object after the last result mark in the engine's answer, or None."""
    at = output.rfind(RESULT_MARK)
    if at < 0:
        return None
    brace = output.find("{", at)
    if brace < 0:
        return None
    try:
        value, _ = json.JSONDecoder().raw_decode(output[brace:])
    except ValueError:
        return None
    return value if isinstance(value, dict) else None


# ---------------------------------------------------------------------------------------------------------
# The record of a round: every file's content before and after, kept by hash in the run folder


def file_hash(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


class ObjectStore:
    def __init__(self, folder):
        self.folder = folder

    def path(self, digest):
        return os.path.join(self.folder, digest[:2], digest)

    def keep(self, source, digest):
        target = self.path(digest)
        if os.path.exists(target):
            return
        os.makedirs(os.path.dirname(target), exist_ok=True)
        fd, tmp = tempfile.mkstemp(dir=os.path.dirname(target), prefix=".tmp-")
        os.close(fd)
        shutil.copyfile(source, tmp)
        os.replace(tmp, target)

    def read(self, digest):
        with open(self.path(digest), "rb") as f:
            return f.read()


def git_ignored(folder):
    """What git ignores in the folder (build output and the like), as relative paths; empty outside a work tree."""
    try:
        proc = subprocess.run(
            ["git", "-C", folder, "ls-files", "-z", "--others", "--ignored", "--exclude-standard", "--directory"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120,
            env=dict(os.environ, GIT_TERMINAL_PROMPT="0"))
    except (OSError, subprocess.SubprocessError):
        return set()
    if proc.returncode != 0:
        return set()
    return {p.rstrip("/") for p in proc.stdout.decode("utf-8", "surrogateescape").split("\0") if p.rstrip("/")}


def is_under(rel, paths):
    parts = rel.split("/")
    return any("/".join(parts[: i + 1]) in paths for i in range(len(parts)))


def snapshot(folder, store, cache, ignored=frozenset()):
    """{relative path: [size, mtime_ns, sha256, mode]} of every regular file, and the set of folders.

    `cache` is the previous snapshot; a file whose size and time are unchanged keeps its hash. Paths in
    `ignored` are left out."""
    files = {}
    dirs = set()
    for current, subdirs, names in os.walk(folder):
        rel_dir = os.path.relpath(current, folder).replace(os.sep, "/")
        prefix = "" if rel_dir == "." else rel_dir + "/"
        subdirs[:] = sorted(d for d in subdirs if d not in SKIPPED_DIRS and prefix + d not in ignored
                            and not os.path.islink(os.path.join(current, d)))
        if rel_dir != ".":
            dirs.add(rel_dir)
        for name in names:
            full = os.path.join(current, name)
            try:
                st = os.lstat(full)
            except OSError:
                continue
            if not os.path.isfile(full) or os.path.islink(full):
                continue
            rel = prefix + name
            if rel in ignored:
                continue
            old = cache.get(rel)
            if old and old[0] == st.st_size and old[1] == st.st_mtime_ns and os.path.exists(store.path(old[2])):
                digest = old[2]
            else:
                digest = file_hash(full)
                store.keep(full, digest)
            files[rel] = [st.st_size, st.st_mtime_ns, digest, st.st_mode & 0o7777]
    return files, dirs


def compare(before, after):
    """The changed files in path order: {"path", "before", "after", "mode"}; a hash is None for no file."""
    changes = []
    for rel in sorted(set(before) | set(after)):
        b = before.get(rel)
        a = after.get(rel)
        if b and a and b[2] == a[2]:
            continue
        changes.append({
            "path": rel,
            "before": b[2] if b else None,
            "after": a[2] if a else None,
            "mode": (b or a)[3],
        })
    return changes


def as_text(data):
    if b"\0" in data:
        return None
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return None


def file_diff(change, store):
    rel = change["path"]
    old = store.read(change["before"]) if change["before"] else b""
    new = store.read(change["after"]) if change["after"] else b""
    old_text, new_text = as_text(old), as_text(new)
    if old_text is None or new_text is None:
        return f"--- a/{rel}\n+++ b/{rel}\nBinary files differ\n"
    lines = difflib.unified_diff(
        old_text.splitlines(keepends=True),
        new_text.splitlines(keepends=True),
        fromfile="/dev/null" if change["before"] is None else "a/" + rel,
        tofile="/dev/null" if change["after"] is None else "b/" + rel,
    )
    out = []
    for line in lines:
        out.append(line if line.endswith("\n") else line + "\n\\ No newline at end of file\n")
    return "".join(out)


def joined_diff(changes, store):
    text = "".join(file_diff(c, store) for c in changes)
    if len(text) > DIFF_LIMIT:
        text = text[:DIFF_LIMIT] + "\n... (diff cut off)\n"
    return text


# ---------------------------------------------------------------------------------------------------------
# autofix


class RunFiles:
    def __init__(self, session, round_number):
        self.session = session
        self.round = round_number
        self.run = os.path.join(runs_dir(), session)
        self.round_dir = os.path.join(self.run, f"round-{round_number}")
        self.status = os.path.join(self.run, "status.json")
        self.log = RunLog(os.path.join(self.run, "log.txt"))
        self.store = ObjectStore(os.path.join(self.run, "objects"))
        self.snapshot_cache = os.path.join(self.run, "snapshot.json")

    def write_status(self, status, folder=None, **extra):
        value = {"status": status, "round": self.round, "session": self.session}
        if folder:
            value["folder"] = folder
        value.update({k: v for k, v in extra.items() if v is not None})
        write_json(self.status, value)


def mark_ai_fixed(note_path, fixed_ids):
    """Sets "ai-fixed" on the note's pins that the engine reports fixed; re-read so other writes are kept."""
    if not fixed_ids:
        return
    note = read_json_object(note_path)
    if note is None or not isinstance(note.get("pins"), list):
        return
    changed = False
    for index, pin in enumerate(note["pins"]):
        if isinstance(pin, dict) and pin_id_text(pin, index) in fixed_ids and pin.get("status") != "confirmed":
            pin["status"] = "ai-fixed"
            changed = True
    if changed:
        write_atomic(note_path, json_bytes(note))


def relative_name(name):
    text = str(name)
    while text.startswith("./"):
        text = text[2:]
    return text


def pin_rows(chosen, result, changes, store):
    """The round summary's pin entries: the engine's verdict per pin, with the changes it names."""
    verdicts = {}
    if result and isinstance(result.get("pins"), list):
        for entry in result["pins"]:
            if isinstance(entry, dict) and entry.get("id") is not None:
                verdicts[str(entry["id"]).strip()] = entry
    changed_paths = {c["path"]: c for c in changes}
    rows = []
    for pid, _ in chosen:
        verdict = verdicts.get(pid, {})
        named = verdict.get("files")
        mine = changes
        if isinstance(named, list):
            picked = [changed_paths[p] for p in (relative_name(n) for n in named) if p in changed_paths]
            if picked:
                mine = picked
        status = verdict.get("status")
        rows.append({
            "id": pid,
            "status": status if status in ("fixed", "not-fixed") else "unsure",
            "summary_zh": verdict.get("summary_zh") if isinstance(verdict.get("summary_zh"), str) else "",
            "diff": joined_diff(mine, store),
            "files": [c["path"] for c in mine],
        })
    return rows


def run_autofix(note_path, round_number, feedback, pin_arg):
    note_path = os.path.abspath(note_path)
    session = os.path.splitext(os.path.basename(note_path))[0]
    if not valid_name(session):
        print(f"handoff.py: unusable session id {session!r}", file=sys.stderr)
        return 2
    run = RunFiles(session, round_number)
    run.write_status("running")
    run.log.write(f"round {round_number}: autofix {note_path}" + (f" --pin {pin_arg}" if pin_arg else ""))
    folder = None
    try:
        note = read_json_object(note_path)
        if note is None:
            raise RoundFailure(f"cannot read the note {note_path}")
        target = binding_target(note)
        folder = lookup_folder(target) if target else None
        if not folder:
            raise RoundFailure(f"no project folder is bound to {target!r}" if target else "the note names no target")
        if not os.path.isdir(folder):
            raise RoundFailure(f"the project folder {folder} does not exist")
        folder = os.path.abspath(folder)
        run.write_status("running", folder)
        chosen = pins_for_round(note, pin_arg)
        if not chosen:
            raise RoundFailure(f"no pin {pin_arg} in the note" if pin_arg else "every pin is confirmed")
        engine = load_engine()
        if engine not in ENGINES:
            raise RoundFailure(f"unknown engine {engine!r}: choose claude or codex")
        program = shutil.which(engine)
        if not program:
            raise RoundFailure(f"the engine program {engine} is not on PATH")
        return finish_round(run, note_path, folder, chosen, engine, program, build_prompt(note, chosen, feedback))
    except RoundFailure as failure:
        run.log.write("failed: " + str(failure))
        run.write_status("failed", folder, error=str(failure))
        return 1
    except Exception as error:  # the run must end with a final status, whatever broke
        run.log.write(traceback.format_exc())
        run.write_status("failed", folder, error=f"{type(error).__name__}: {error}")
        return 1


class RoundFailure(Exception):
    pass


def finish_round(run, note_path, folder, chosen, engine, program, prompt):
    cache_all = read_json_object(run.snapshot_cache) or {}
    cache = cache_all.get(folder) if isinstance(cache_all.get(folder), dict) else {}
    # Build output and other ignored files are neither copied nor undone.
    ignored = git_ignored(folder)
    before, dirs_before = snapshot(folder, run.store, cache, ignored)

    command = engine_command(engine, prompt)
    command[0] = program
    run.log.write(f"running {engine} in {folder}")
    proc = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    output = proc.stdout.decode("utf-8", errors="replace")
    run.log.write(output)
    run.log.write(f"{engine} exited with status {proc.returncode}")

    ignored |= git_ignored(folder)
    after, dirs_after = snapshot(folder, run.store, before, ignored)
    # What became ignored during the round counts on neither side.
    before = {rel: v for rel, v in before.items() if not is_under(rel, ignored)}
    dirs_before = {d for d in dirs_before if not is_under(d, ignored)}
    dirs_after = {d for d in dirs_after if not is_under(d, ignored)}
    write_json(run.snapshot_cache, {folder: after})
    changes = compare(before, after)
    os.makedirs(run.round_dir, exist_ok=True)
    write_json(os.path.join(run.round_dir, "changes.json"), {
        "folder": folder,
        "files": changes,
        "dirs_added": sorted(dirs_after - dirs_before),
        "dirs_removed": sorted(dirs_before - dirs_after),
    })
    for c in changes:
        run.log.write(f"changed {c['path']}")

    result = parse_result(output)
    rows = pin_rows(chosen, result, changes, run.store)
    summary_path = os.path.join(run.round_dir, "summary.json")
    write_json(summary_path, {"pins": rows, "reverted": False, "round": run.round})

    summary_en = result.get("summary_en") if result and isinstance(result.get("summary_en"), str) else None
    fixed = [r["id"] for r in rows if r["status"] == "fixed"]
    summary_line = f"{len(changes)} file(s) changed; {len(fixed)} of {len(rows)} pin(s) fixed"
    if proc.returncode != 0:
        run.write_status("failed", folder, error=f"{engine} exited with status {proc.returncode}",
                         summary_en=summary_en, summary_line=summary_line)
        return 1
    mark_ai_fixed(note_path, set(fixed))
    run.write_status("done", folder, summary_en=summary_en, summary_line=summary_line)
    return 0


# ---------------------------------------------------------------------------------------------------------
# revert


def current_hash(path):
    if os.path.islink(path) or not os.path.isfile(path):
        return None
    return file_hash(path)


def run_revert(session, round_number):
    if not valid_name(session) or round_number < 1:
        print("handoff.py: unusable session id or round", file=sys.stderr)
        return 2
    run = RunFiles(session, round_number)
    record = read_json_object(os.path.join(run.round_dir, "changes.json"))
    if record is None or not isinstance(record.get("folder"), str) or not isinstance(record.get("files"), list):
        run.log.write(f"revert round {round_number}: no record of its changes")
        return 1
    folder = record["folder"]
    changes = [c for c in record["files"] if isinstance(c, dict) and isinstance(c.get("path"), str)]
    for c in changes:
        parts = c["path"].split("/")
        if c["path"].startswith("/") or ".." in parts:
            run.log.write(f"revert round {round_number}: refusing the path {c['path']!r}")
            return 1
    current = {c["path"]: current_hash(os.path.join(folder, c["path"])) for c in changes}
    if all(current[c["path"]] == c.get("before") for c in changes):
        run.log.write(f"revert round {round_number}: already undone")
        mark_reverted(run)
        return 0
    moved = [c["path"] for c in changes if current[c["path"]] != c.get("after")]
    if moved:
        run.log.write(f"revert round {round_number}: changed since the round, nothing undone: " + ", ".join(moved))
        return 1
    for c in changes:
        target = os.path.join(folder, c["path"])
        if c.get("before") is None:
            if os.path.isfile(target):
                os.unlink(target)
        else:
            write_atomic(target, run.store.read(c["before"]), c.get("mode"))
    for rel in sorted(record.get("dirs_added") or [], key=len, reverse=True):
        if isinstance(rel, str) and ".." not in rel.split("/") and not rel.startswith("/"):
            try:
                os.rmdir(os.path.join(folder, rel))
            except OSError:
                pass
    run.log.write(f"revert round {round_number}: undone {len(changes)} file(s)")
    mark_reverted(run)
    return 0


def mark_reverted(run):
    path = os.path.join(run.round_dir, "summary.json")
    summary = read_json_object(path) or {"pins": []}
    summary["reverted"] = True
    write_json(path, summary)


# ---------------------------------------------------------------------------------------------------------
# bridge: the record workbench


def recent_notes(limit=30):
    folder = os.path.join(output_root(), "notes")
    try:
        names = [n for n in os.listdir(folder) if n.endswith(".json") and n.startswith("tavu-")]
    except OSError:
        return []
    entries = []
    for name in names:
        try:
            entries.append((os.path.getmtime(os.path.join(folder, name)), name))
        except OSError:
            pass
    entries.sort(reverse=True)
    notes = []
    for _, name in entries[:limit]:
        note = read_json_object(os.path.join(folder, name))
        if note is not None:
            notes.append((name[:-5], note))
    return notes


def run_state(session):
    status = read_json_object(os.path.join(runs_dir(), session, "status.json")) if valid_name(session) else None
    return status or {}


def text_of(value):
    return value if isinstance(value, str) else ("" if value is None else json.dumps(value, ensure_ascii=False))


def workbench_page(notes):
    e = html.escape
    parts = [
        "<!doctype html><html><head><meta charset='utf-8'><title>Quillfen record workbench</title>",
        "<style>body{font:14px sans-serif;margin:24px;color:#222}section{border:1px solid #ccc;border-radius:8px;"
        "padding:12px;margin-bottom:16px}img{max-width:480px;max-height:300px;border:1px solid #ddd}"
        "table{border-collapse:collapse}td,th{padding:2px 8px;text-align:left;vertical-align:top}"
        ".state{font-weight:bold}</style></head><body>",
        "<h1>Record workbench</h1>",
    ]
    if not notes:
        parts.append("<p>No session notes yet. Finish an annotation session and it shows up here.</p>")
    for session, note in notes:
        state = run_state(session)
        run_text = "no autofix run"
        if state.get("status"):
            run_text = f"autofix {text_of(state.get('status'))}, round {json_int(state.get('round'))}"
        window = note.get("window") if isinstance(note.get("window"), dict) else {}
        app = note.get("app") if isinstance(note.get("app"), dict) else {}
        parts.append(f"<section><h2>{e(session)}</h2>")
        parts.append(f"<p>{e(text_of(note.get('ts')))} · {e(text_of(app.get('name')))} · "
                     f"{e(text_of(window.get('title')))}</p>")
        parts.append(f"<p class='state'>{e(run_text)}</p>")
        shot = note.get("screenshot")
        if isinstance(shot, str) and valid_name(shot):
            parts.append(f"<img alt='screenshot' src='/app/shots/{e(urllib.parse.quote(shot))}'>")
        pins = note.get("pins") if isinstance(note.get("pins"), list) else []
        parts.append("<table><tr><th>pin</th><th>type</th><th>status</th><th>note</th><th>nearby text</th></tr>")
        for index, pin in enumerate(pins):
            if not isinstance(pin, dict):
                continue
            cells = [pin_id_text(pin, index), text_of(pin.get("pin_type")), text_of(pin.get("status")),
                     text_of(pin.get("note")), text_of(pin.get("ocr_nearby"))]
            parts.append("<tr>" + "".join(f"<td>{e(c)}</td>" for c in cells) + "</tr>")
        parts.append("</table></section>")
    parts.append("</body></html>")
    return "".join(parts).encode("utf-8")


def allowed_hosts(port):
    ports = {port}
    front = os.environ.get("QUILLFEN_APP_PORT", "")
    ports.add(int(front) if front.isdigit() and 0 < int(front) < 65536 else 8763)
    return {f"{name}:{p}" for name in ("127.0.0.1", "localhost") for p in ports}


class WorkbenchHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "quillfen-handoff"
    hosts = set()

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="text/plain; charset=utf-8", head_only=False):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("Connection", "close")
        self.end_headers()
        if not head_only:
            self.wfile.write(body)

    def answer_json(self, status, value, head_only=False):
        body = json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
        self.answer(status, body, "application/json; charset=utf-8", head_only)

    def do_HEAD(self):
        self.route(head_only=True)

    def do_GET(self):
        self.route(head_only=False)

    def refuse_method(self):
        self.answer(405, b"method not allowed")

    do_POST = do_PUT = do_DELETE = do_PATCH = refuse_method

    def route(self, head_only):
        host = (self.headers.get("Host") or "").strip().lower()
        if host not in self.hosts:
            self.answer(403, b"forbidden", head_only=head_only)
            return
        path = urllib.parse.urlsplit(self.path).path
        if path in ("/app", "/app/"):
            self.answer(200, workbench_page(recent_notes()), "text/html; charset=utf-8", head_only)
        elif path.startswith("/app/shots/"):
            self.serve_shot(path[len("/app/shots/"):], head_only)
        elif path == "/api/notes":
            listing = [{
                "id": session,
                "ts": note.get("ts"),
                "pin_count": len(note["pins"]) if isinstance(note.get("pins"), list) else 0,
                "screenshot": note.get("screenshot"),
                "run": run_state(session),
            } for session, note in recent_notes()]
            self.answer_json(200, {"notes": listing}, head_only)
        elif path.startswith("/api/notes/"):
            self.serve_note(urllib.parse.unquote(path[len("/api/notes/"):]), head_only)
        elif path.startswith("/api/runs/"):
            session = urllib.parse.unquote(path[len("/api/runs/"):])
            if not valid_name(session):
                self.answer(404, b"not found", head_only=head_only)
            else:
                self.answer_json(200, run_state(session), head_only)
        else:
            self.answer(404, b"not found", head_only=head_only)

    def serve_note(self, session, head_only):
        note = read_json_object(os.path.join(output_root(), "notes", session + ".json")) if valid_name(session) else None
        if note is None:
            self.answer(404, b"not found", head_only=head_only)
        else:
            self.answer_json(200, note, head_only)

    def serve_shot(self, name, head_only):
        name = urllib.parse.unquote(name)
        if not valid_name(name) or not name.endswith(".png"):
            self.answer(404, b"not found", head_only=head_only)
            return
        try:
            with open(os.path.join(output_root(), "shots", name), "rb") as f:
                data = f.read()
        except OSError:
            self.answer(404, b"not found", head_only=head_only)
            return
        self.answer(200, data, "image/png", head_only)


class WorkbenchServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def run_bridge(port):
    handler = type("Handler", (WorkbenchHandler,), {"hosts": allowed_hosts(port)})
    server = WorkbenchServer(("127.0.0.1", port), handler)

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    try:
        server.serve_forever(poll_interval=0.2)
    except SystemExit:
        pass
    finally:
        server.server_close()
    return 0


# ---------------------------------------------------------------------------------------------------------


def main(argv):
    parser = argparse.ArgumentParser(prog="handoff.py")
    commands = parser.add_subparsers(dest="command", required=True)
    bridge = commands.add_parser("bridge")
    bridge.add_argument("--port", type=int, required=True)
    autofix = commands.add_parser("autofix")
    autofix.add_argument("note")
    autofix.add_argument("--round", type=int, required=True)
    autofix.add_argument("--feedback", default="")
    autofix.add_argument("--pin", default="")
    revert = commands.add_parser("revert")
    revert.add_argument("session")
    revert.add_argument("round", type=int)
    args = parser.parse_args(argv)
    if args.command == "bridge":
        if not 0 < args.port < 65536:
            parser.error("--port must be 1 to 65535")
        return run_bridge(args.port)
    if args.command == "autofix":
        if args.round < 1:
            parser.error("--round must be at least 1")
        return run_autofix(args.note, args.round, args.feedback, args.pin)
    return run_revert(args.session, args.round)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
