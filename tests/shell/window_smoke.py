#!/usr/bin/python3
"""Smoke test of the real desktop program under a virtual display and a private session bus.

Run it through tests/shell/run_window_smoke.sh, which starts Xvfb and the bus. Reads the window and
the page through the accessibility bus, the way a screen reader would, and keeps a screenshot.
"""
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Atspi, Gdk  # noqa: E402

warnings.filterwarnings("ignore", category=DeprecationWarning)

PROGRAM = os.path.abspath(sys.argv[1])
ARTIFACTS = os.path.abspath(sys.argv[2])
TITLE = "ハルボ"
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def wait_for(what, fn, timeout):
    end = time.monotonic() + timeout
    while True:
        value = fn()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.2)


def program_env(home, **extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") or k == "XDG_RUNTIME_DIR"}
    env["HOME"] = home
    env.update(extra)
    return env


def harvo_frames():
    """The top-level windows of every running 'harvo' application on the accessibility bus."""
    frames = []
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is None or app.get_name() != "harvo":
                continue
            for j in range(app.get_child_count()):
                child = app.get_child_at_index(j)
                if child is not None and child.get_role() == Atspi.Role.FRAME:
                    frames.append(child)
        except gi.repository.GLib.GError:
            continue  # an application that went away while we looked
    return frames


def find(node, pred, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if pred(node):
            return node
        for i in range(node.get_child_count()):
            hit = find(node.get_child_at_index(i), pred, depth + 1)
            if hit:
                return hit
    except gi.repository.GLib.GError:
        return None
    return None


def page_text(document):
    parts = []

    def walk(node, depth=0):
        if node is None or depth > 60:
            return
        try:
            text = node.get_text_iface() if hasattr(node, "get_text_iface") else None
            if text is not None and node.get_child_count() == 0:
                parts.append(text.get_text(0, text.get_character_count()))
            for i in range(node.get_child_count()):
                walk(node.get_child_at_index(i), depth + 1)
        except gi.repository.GLib.GError:
            pass

    walk(document)
    return "\n".join(p for p in parts if p.strip())


def make_too_new_store(home):
    """A store database written by a newer program: the start-up step keeps it and reports "too_new"."""
    folder = os.path.join(home, ".local", "share", "jp.harvo.app")
    os.makedirs(folder)
    db = sqlite3.connect(os.path.join(folder, "shift.db"))
    db.execute("CREATE TABLE schema_version (version INTEGER NOT NULL)")
    db.execute("INSERT INTO schema_version (version) VALUES (15)")
    db.commit()
    db.close()


def install_recording_html_viewer(home):
    """Makes the system's default program for HTML files one that writes down what it was asked to open."""
    record = os.path.join(home, "opened.txt")
    script = os.path.join(home, "record-open.sh")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
    os.chmod(script, 0o755)
    apps = os.path.join(home, ".local", "share", "applications")
    os.makedirs(apps)
    with open(os.path.join(apps, "harvo-test-viewer.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                f"Exec={script} %u\nMimeType=text/html;\nNoDisplay=true\n")
    os.makedirs(os.path.join(home, ".config"))
    with open(os.path.join(home, ".config", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\ntext/html=harvo-test-viewer.desktop\n")
    return record


def read_lines(path):
    try:
        with open(path) as f:
            return [line.strip() for line in f if line.strip()]
    except FileNotFoundError:
        return []


def screenshot(path):
    root = Gdk.get_default_root_window()
    pixbuf = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    os.makedirs(os.path.dirname(path), exist_ok=True)
    pixbuf.savev(path, "png", [], [])
    return path


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    homes = []
    first = None
    try:
        # --- first start: the window, the page, the bridge
        home = tempfile.mkdtemp(prefix="harvo-shell-")
        homes.append(home)
        make_too_new_store(home)
        record = install_recording_html_viewer(home)
        first = subprocess.Popen([PROGRAM], env=program_env(home), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        frames = wait_for("window", harvo_frames, 30)
        if not check(len(frames) == 1, f"one window opens (found {len(frames)})"):
            return
        frame = frames[0]
        check(frame.get_name() == TITLE, f"the window is titled {TITLE} (got {frame.get_name()!r})")
        box = frame.get_extents(Atspi.CoordType.SCREEN)
        check((box.width, box.height) == (1366, 800), f"the window opens at 1366 x 800 (got {box.width} x {box.height})")
        root = Gdk.get_default_root_window()
        cx, cy = (root.get_width() - box.width) // 2, (root.get_height() - box.height) // 2
        check(abs(box.x - cx) <= 1 and abs(box.y - cy) <= 1, f"the window is centred (at {box.x},{box.y}, centre {cx},{cy})")

        document = wait_for("page", lambda: find(frame, lambda n: n.get_role() == Atspi.Role.DOCUMENT_WEB), 30)
        check(document is not None and document.get_name() == TITLE, "the page loads with its title")
        # The page asks startup_trouble through the bridge and shows the answer's screen.
        too_new = "このパソコンのソフトが、データより古いです"
        text = wait_for("trouble screen", lambda: (lambda t: t if too_new in t else "")(page_text(document)) if document else "", 30)
        if not text and document:
            print("page text:\n  " + "\n  ".join(page_text(document).splitlines()[:12]), flush=True)
        check(bool(text), "a call through the bridge answers: the page shows the too-new trouble screen")
        check(os.path.isfile(os.path.join(home, ".local", "share", "jp.harvo.app", "shift.db")),
              "the start-up step worked in the XDG data folder")
        time.sleep(1.0)  # let the page finish painting before the picture
        shot = screenshot(os.path.join(ARTIFACTS, "shell-window.png"))
        print(f"screenshot: {shot}", flush=True)

        # Its one button opens the manual installed beside the program, with the system's viewer.
        button = find(document, lambda n: n.get_role() == Atspi.Role.PUSH_BUTTON and n.get_name() == "使い方を見る") if document else None
        if check(button is not None, "the trouble screen offers the manual"):
            Atspi.Action.do_action(button, 0)
            opened = wait_for("manual", lambda: read_lines(record), 15)
            manual = os.path.join(os.path.dirname(PROGRAM), "manual", "index.html")
            check(opened in ([manual], ["file://" + manual]), f"open_manual opens the installed manual with the system's viewer (got {opened})")

        # --- second start: ends within a few seconds and leaves one window
        started = time.monotonic()
        second = subprocess.run([PROGRAM, "--ignored", "argument"], env=program_env(home), cwd="/",
                                capture_output=True, timeout=20)
        took = time.monotonic() - started
        check(second.returncode == 0 and took < 5, f"a second start exits at once (code {second.returncode}, {took:.1f} s)")
        time.sleep(0.5)
        check(first.poll() is None, "the first program keeps running")
        check(len(harvo_frames()) == 1, "one window remains")
        stop(first)
        check(first.returncode is not None, "closing ends the program")

        # --- a failing start-up step ends the program with its message
        broken_home = tempfile.mkdtemp(prefix="harvo-shell-")
        homes.append(broken_home)
        os.makedirs(os.path.join(broken_home, ".local"))
        with open(os.path.join(broken_home, ".local", "share"), "w") as f:
            f.write("a file where the data folder's parent should be")
        failed = subprocess.run([PROGRAM], env=program_env(broken_home), capture_output=True, timeout=30)
        err = failed.stderr.decode("utf-8", "replace")
        check(failed.returncode != 0 and "Failed to setup app: " in err,
              f"a failing start-up step ends the program with its message (code {failed.returncode})")
        check(not harvo_frames(), "no window is left after a failed start")

        # --- no display: building the application fails
        env = program_env(home)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        nodisplay = subprocess.run([PROGRAM], env=env, capture_output=True, timeout=30)
        err = nodisplay.stderr.decode("utf-8", "replace")
        check(nodisplay.returncode != 0 and err.startswith("アプリの起動に失敗しました"),
              f"without a display the program stops with its message (code {nodisplay.returncode}: {err.strip()!r})")
    finally:
        if first is not None:
            stop(first)
        for h in homes:
            shutil.rmtree(h, ignore_errors=True)


main()
total = 0 if not failures else len(failures)
print(f"{'window smoke test passed' if not failures else str(total) + ' checks failed'}")
sys.exit(1 if failures else 0)
