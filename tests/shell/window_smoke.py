#!/usr/bin/python3
"""Tests of the desktop program's window under a virtual display and a private session bus.

Run through tests/shell/run_window_smoke.sh, which starts Xvfb and the bus:
    window_smoke.py HARVO PROBE ARTIFACTS_DIR
HARVO is the real program. PROBE is the same shell serving a small probe page that calls the
bridge, opens the native dialogs and has links. Windows and pages are read and pressed through
the accessibility bus, the way a screen reader would; screenshots are kept in ARTIFACTS_DIR.
"""
import contextlib
import ctypes
import ctypes.util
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
from gi.repository import Atspi, Gdk, GLib  # noqa: E402

warnings.filterwarnings("ignore", category=DeprecationWarning)

PROGRAM = os.path.abspath(sys.argv[1])
PROBE = os.path.abspath(sys.argv[2])
ARTIFACTS = os.path.abspath(sys.argv[3])
TITLE = "ハルボ"
DATA_FOLDER = os.path.join(".local", "share", "jp.harvo.app")
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


# The bound of every wait: what a heavily loaded machine meets for a step that takes a moment at
# rest. Waits poll, so a machine at rest never waits it out.
LOADED = 120


def scene():
    """What the screen holds now, told when a wait fails: each window of ours, with its title and
    the first lines of its text."""
    seen = []
    for app_name in ("harvo", os.path.basename(PROBE)):
        for window in windows_of(app_name):
            try:
                title = window.get_name()
                lines = text_of(window).splitlines()[:12]
            except GLib.GError:
                continue  # a window that went away while we looked
            seen.append(f"{app_name}: window {title!r}" + "".join("\n    " + line for line in lines))
    return "\n  ".join(seen) or "no window of ours"


def waited_in_vain(what, timeout):
    print(f"waited {timeout} s for {what}; the screen showed last:\n  {scene()}", flush=True)


def wait_for(fn, what, timeout=LOADED):
    """Polls fn until it answers something true, at most for timeout seconds; a wait in vain says
    what it waited for and what the screen showed last."""
    end = time.monotonic() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.monotonic() > end:
            waited_in_vain(what, timeout)
            return value
        time.sleep(0.2)


def ended(process, what, timeout=LOADED):
    """The program's exit code once it ended; None, told as a wait in vain, when it did not."""
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        waited_in_vain(what, timeout)
        return None


def ran(args, what, **kwargs):
    """A program run to its end; None, told as a wait in vain, when it did not end in time."""
    try:
        return subprocess.run(args, capture_output=True, timeout=LOADED, **kwargs)
    except subprocess.TimeoutExpired:
        waited_in_vain(what, LOADED)
        return None


def program_env(home):
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") or k == "XDG_RUNTIME_DIR"}
    env["HOME"] = home
    return env


# ---------------------------------------------------------------- the accessibility tree

def windows_of(app_name, role=None):
    """The top-level windows of every running application of that name."""
    found = []
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        try:
            app = desktop.get_child_at_index(i)
            if app is None or app.get_name() != app_name:
                continue
            for j in range(app.get_child_count()):
                child = app.get_child_at_index(j)
                if child is not None and (role is None or child.get_role() == role):
                    found.append(child)
        except GLib.GError:
            continue  # an application that went away while we looked
    return found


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
    except GLib.GError:
        return None
    return None


def text_of(node):
    parts = []

    def walk(n, depth=0):
        if n is None or depth > 60:
            return
        try:
            text = n.get_text_iface()
            if text is not None and n.get_child_count() == 0:
                parts.append(text.get_text(0, text.get_character_count()))
            for i in range(n.get_child_count()):
                walk(n.get_child_at_index(i), depth + 1)
        except GLib.GError:
            pass

    walk(node)
    return "\n".join(p for p in parts if p.strip())


def document_of(frame):
    """The window's page document once it carries the page's title, or None. Found anew at each
    call: a document taken while the page still loads is another object, which never shows the page."""
    document = find(frame, lambda n: n.get_role() == Atspi.Role.DOCUMENT_WEB) if frame else None
    try:
        return document if document is not None and document.get_name() == TITLE else None
    except GLib.GError:
        return None  # a document that went away while we looked


def click(node):
    """Clicks the middle of the node with the mouse, as the user does."""
    box = node.get_extents(Atspi.CoordType.SCREEN)
    Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c")


def press(app_name, role, name):
    """Presses the first control with that role and name in any window of the application."""
    for window in windows_of(app_name):
        hit = find(window, lambda n: n.get_role() == role and n.get_name() == name)
        if hit is not None:
            Atspi.Action.do_action(hit, 0)
            return True
    return False


def window_showing(app_name, words):
    """The application's window whose title or text contains the words."""
    for window in windows_of(app_name):
        try:
            if window.get_role() == Atspi.Role.FRAME and window.get_name() == TITLE:
                continue  # the main window
            if window.get_name() == words or words in text_of(window):
                return window
        except GLib.GError:
            continue
    return None


def answer(app_name, words, button):
    """Waits for the dialog that shows the words and presses its button."""
    def attempt():
        window = window_showing(app_name, words)
        hit = find(window, lambda n: n.get_role() == Atspi.Role.PUSH_BUTTON and n.get_name() == button) if window else None
        if hit is None:
            return False
        Atspi.Action.do_action(hit, 0)
        return True

    if not wait_for(attempt, f"a box that says {words!r} with the button {button!r}"):
        return False
    return wait_for(lambda: window_showing(app_name, words) is None, f"the box that says {words!r} to close")


def x_window(width=1366, height=800):
    """The X window titled like ours, of that size, or None."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if f'"{TITLE}"' in line and f" {width}x{height}+" in line:
            return int(line.split()[0], 16)
    return None


def x_size_hints(width, height):
    """The size hints the X window titled like ours, of that size, gives the window manager."""
    window_id = x_window(width, height)
    if window_id is None:
        return ""
    return subprocess.run(["xprop", "-id", hex(window_id), "WM_NORMAL_HINTS"], capture_output=True, text=True).stdout


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def request_close(window_id):
    """Does what the window manager does when the user closes the window: sends the window the
    WM_DELETE_WINDOW message of WM_PROTOCOLS (the virtual display runs no window manager)."""
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        return False
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window_id
        event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", False)
        event.xclient.format = 32
        event.xclient.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", False)
        event.xclient.l[1] = 0  # CurrentTime
        sent = x.XSendEvent(display, window_id, False, 0, ctypes.byref(event))
        x.XFlush(display)
        return sent != 0
    finally:
        x.XCloseDisplay(display)


def close_and_time(process):
    """Asks the program's window to close as the window manager would; the seconds until the
    program ended, or None when it did not end."""
    window_id = x_window()
    if window_id is None or not request_close(window_id):
        waited_in_vain("the program's window to be asked to close", 0)
        return None
    started = time.monotonic()
    if ended(process, "the program to end once its window was asked to close") is None:
        return None
    return time.monotonic() - started


def screenshot(name):
    root = Gdk.get_default_root_window()
    pixbuf = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    os.makedirs(ARTIFACTS, exist_ok=True)
    path = os.path.join(ARTIFACTS, name)
    pixbuf.savev(path, "png", [], [])
    print(f"screenshot: {path}", flush=True)


# ---------------------------------------------------------------- fixtures

def make_too_new_store(home):
    """A store database written by a newer program: the start-up step keeps it and reports "too_new"."""
    folder = os.path.join(home, DATA_FOLDER)
    os.makedirs(folder)
    db = sqlite3.connect(os.path.join(folder, "shift.db"))
    db.execute("CREATE TABLE schema_version (version INTEGER NOT NULL)")
    db.execute("INSERT INTO schema_version (version) VALUES (15)")
    db.commit()
    db.close()


def install_recording_viewer(home, mime_types):
    """Makes the system's default program for these types one that writes down what it was asked to open."""
    record = os.path.join(home, "opened.txt")
    script = os.path.join(home, "record-open.sh")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
    os.chmod(script, 0o755)
    apps = os.path.join(home, ".local", "share", "applications")
    os.makedirs(apps, exist_ok=True)
    with open(os.path.join(apps, "harvo-test-viewer.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                f"Exec={script} %u\nMimeType={';'.join(mime_types)};\nNoDisplay=true\n")
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    with open(os.path.join(home, ".config", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n")
        for t in mime_types:
            f.write(f"{t}=harvo-test-viewer.desktop\n")
    return record


def read_lines(path):
    try:
        with open(path) as f:
            return [line.strip() for line in f if line.strip()]
    except FileNotFoundError:
        return []


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


# ---------------------------------------------------------------- the real program

def real_program(home):
    make_too_new_store(home)
    record = install_recording_viewer(home, ["text/html"])
    first = subprocess.Popen([PROGRAM], env=program_env(home), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        frames = wait_for(lambda: windows_of("harvo", Atspi.Role.FRAME), "the program's window")
        if not check(len(frames) == 1, f"one window opens (found {len(frames)})"):
            return
        frame = frames[0]
        check(frame.get_name() == TITLE, f"the window is titled {TITLE} (got {frame.get_name()!r})")
        box = frame.get_extents(Atspi.CoordType.SCREEN)
        check((box.width, box.height) == (1366, 800), f"the window opens at 1366 x 800 (got {box.width} x {box.height})")
        root = Gdk.get_default_root_window()
        cx, cy = (root.get_width() - box.width) // 2, (root.get_height() - box.height) // 2
        check(abs(box.x - cx) <= 1 and abs(box.y - cy) <= 1, f"the window is centred (at {box.x},{box.y}, centre {cx},{cy})")

        hints = x_size_hints(box.width, box.height)
        check("minimum size: 1100 by 640" in hints, "the window asks for a minimum of 1100 x 640")

        document = wait_for(lambda: document_of(frame), f"the page in the window to carry the title {TITLE}")
        check(document is not None, "the page loads with its title")

        # The page asks startup_trouble through the bridge and shows the answer's screen.
        too_new = "このパソコンのソフトが、データより古いです"
        shown = wait_for(lambda: too_new in text_of(document_of(frame)), f"the page to say {too_new!r}")
        check(shown, "a call through the bridge answers: the page shows the too-new trouble screen")
        check(os.path.isfile(os.path.join(home, DATA_FOLDER, "shift.db")), "the start-up step worked in the XDG data folder")
        time.sleep(1.0)  # let the page finish painting before the picture
        screenshot("shell-window.png")

        # Its one button opens the manual installed beside the program, with the system's viewer.
        if check(press("harvo", Atspi.Role.PUSH_BUTTON, "使い方を見る"), "the trouble screen offers the manual"):
            opened = wait_for(lambda: read_lines(record), "the system's viewer to be asked to open the manual")
            manual = os.path.join(os.path.dirname(PROGRAM), "manual", "index.html")
            check(opened in ([manual], ["file://" + manual]),
                  f"open_manual opens the installed manual with the system's viewer (got {opened})")

        # A second start ends within a few seconds and leaves one window.
        started = time.monotonic()
        second = ran([PROGRAM, "--ignored", "argument"], "a second start to end", env=program_env(home), cwd="/")
        took = time.monotonic() - started
        code = second.returncode if second else None
        check(code == 0, f"a second start ends of itself (code {code}, {took:.1f} s)")
        time.sleep(0.5)
        check(first.poll() is None, "the first program keeps running")
        check(len(windows_of("harvo", Atspi.Role.FRAME)) == 1, "one window remains")
    finally:
        stop(first)


# ---------------------------------------------------------------- closing the window

PATTERN_START = "はじまり 1"
MEMBER = "山田"
# What the question at the close says of a change the store refused, and what the page says of it.
REFUSED_AT_CLOSE = "保存できなかった変更があります。"
NOT_SAVED = "この変更は保存されていません。"
BUSY = "いま別の処理をしています。"


def first_pattern_start(home):
    db = sqlite3.connect(os.path.join(home, DATA_FOLDER, "shift.db"))
    try:
        return db.execute("SELECT start_min FROM shift_pattern ORDER BY sort_order, id LIMIT 1").fetchone()[0]
    finally:
        db.close()


def start_window(home):
    """Starts the program; the program and its window once the page in it has loaded, or the
    program and None."""
    process = subprocess.Popen([PROGRAM], env=program_env(home), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    frame = wait_for(lambda: (windows_of("harvo", Atspi.Role.FRAME) or [None])[0], "the program's window")
    loaded = frame is not None and wait_for(lambda: document_of(frame), f"the page in the window to carry the title {TITLE}")
    return process, frame if loaded else None


def entry_named(frame, name):
    return find(document_of(frame), lambda n: n.get_role() == Atspi.Role.ENTRY and n.get_name() == name)


def entry_shows(frame, name, text):
    entry = entry_named(frame, name)
    try:
        return entry is not None and entry.get_text_iface().get_text(0, -1) == text
    except GLib.GError:
        return False


def start_on_conditions(home):
    """Starts the program and opens the conditions tab; the program and the first pattern's start
    field, or the program and None."""
    process, frame = start_window(home)
    pressed = frame and wait_for(lambda: press("harvo", Atspi.Role.PAGE_TAB, "シフトの条件"), "the tab シフトの条件")
    entry = pressed and wait_for(lambda: entry_named(frame, PATTERN_START), f"the field {PATTERN_START!r}")
    return process, frame, entry or None


def type_without_leaving(entry, text):
    """Types into the field from the keyboard, as the user does, and keeps the focus there."""
    entry.get_component_iface().grab_focus()
    if not wait_for(lambda: entry.get_state_set().contains(Atspi.StateType.FOCUSED), "the field to take the focus"):
        return False
    shown = entry.get_text_iface()
    for _ in range(shown.get_character_count()):
        Atspi.generate_keyboard_event(0xFF08, None, Atspi.KeySynthType.SYM)  # BackSpace
    Atspi.generate_keyboard_event(0, text, Atspi.KeySynthType.STRING)
    typed = wait_for(lambda: shown.get_text(0, shown.get_character_count()) == text, f"the field to show {text!r}")
    return typed and entry.get_state_set().contains(Atspi.StateType.FOCUSED)


def closing(home):
    """Closing the window is leaving the field being typed in: what leaving it would save is saved
    before the window goes; what leaving it would refuse is not, and the window goes all the same;
    what the store refuses is asked about first."""
    # A first start makes the store and shows the set-up; nothing is typed, and the close is at once.
    process, frame = start_window(home)
    try:
        setup = "お店のことを教えてください"
        check(frame and wait_for(lambda: setup in text_of(document_of(frame)), f"the page to say {setup!r}"), "close: the set-up shows")
        took = close_and_time(process)
        # A close that waited for the page's bound (5 s from the request, sent before the clock
        # started) takes at least that long; anything below it is a close the page answered.
        check(took is not None and took < 5 and process.returncode == 0,
              f"close: with nothing typed the window closes at once (took {took}, code {process.returncode})")
    finally:
        stop(process)
    db = sqlite3.connect(os.path.join(home, DATA_FOLDER, "shift.db"))
    db.execute("UPDATE store SET setup_step = 9")
    db.execute("INSERT INTO staff (name) VALUES (?)", (MEMBER,))
    db.commit()
    db.close()
    before = first_pattern_start(home)

    for what, typed, want in [
        ("a time typed is saved", "8:15", 495),
        ("a time that leaving refuses is not saved", "8時", 495),
    ]:
        process, _, entry = start_on_conditions(home)
        try:
            if not check(entry is not None, f"close: {what}: the pattern table shows"):
                continue
            check(type_without_leaving(entry, typed), f"close: {what}: typed without leaving the field")
            took = close_and_time(process)
            check(took is not None and process.returncode == 0,
                  f"close: {what}: the window closes and the program ends (took {took}, code {process.returncode})")
        finally:
            stop(process)
        got = first_pattern_start(home)
        check(got == want, f"close: {what} (start {got}, was {before}, want {want})")

    refused_at_close(home)

    # A dialog holding input not saved asks, as its own cancel does, before the window goes.
    process, frame = start_window(home)
    try:
        opened = frame is not None and wait_for(lambda: press("harvo", Atspi.Role.PAGE_TAB, "スタッフ"), "the tab スタッフ") \
            and wait_for(lambda: press("harvo", Atspi.Role.PUSH_BUTTON, "＋ スタッフを追加する"), "the button ＋ スタッフを追加する")
        name = opened and wait_for(lambda: find(document_of(frame), lambda n: n.get_role() == Atspi.Role.ENTRY
                                                and n.get_state_set().contains(Atspi.StateType.FOCUSED)), "the person editor's name field")
        if check(bool(name), "close: the person editor opens with its name field"):
            # Letters the keyboard map holds: a character outside it is typed through one spare key
            # that the next character remaps, so on a loaded machine the first may arrive as the second.
            Atspi.generate_keyboard_event(0, "Yamada", Atspi.KeySynthType.STRING)
            check(wait_for(lambda: "Yamada" in name.get_text_iface().get_text(0, -1), "the name typed to show"), "close: a name is typed")
            said = "入れたものが保存されていません。"
            check(request_close(x_window()), "close: the window is asked to close")
            box = wait_for(lambda: window_showing("harvo", said), f"the box that asks {said!r}")
            check(box is not None and "Yamada" in text_of(box), "close: the box names the person being added")
            check(answer("harvo", said, "閉じる"), "close: the user is asked before the name typed is dropped, and closes")
            code = ended(process, "the program to end once the user chose to close")
            check(code == 0, f"close: the program ends once the user chose to close (code {code})")
    finally:
        stop(process)


@contextlib.contextmanager
def store_held(home):
    """Another program (a backup or a sync program) holds the store meanwhile: every save waits out
    the program's bound and is refused."""
    other = sqlite3.connect(os.path.join(home, DATA_FOLDER, "shift.db"), isolation_level=None)
    other.execute("BEGIN IMMEDIATE")
    try:
        yield
    finally:
        other.execute("ROLLBACK")
        other.close()


def asked_and_kept(home, what, process, send, kept):
    """With the store held by another program, `send` makes a change and the window is asked to
    close at once: the user is asked, in words that say a change was not saved, and 戻る keeps the
    window with what was typed and why it was not saved (`kept`). While that stays unread, a second
    close asks again, and the user closes."""
    with store_held(home):
        send()
        check(request_close(x_window()), f"close: {what}: the window is asked to close")
        box = wait_for(lambda: window_showing("harvo", REFUSED_AT_CLOSE), f"the box that asks {REFUSED_AT_CLOSE!r}")
        if not check(box is not None, f"close: {what}: the user is asked, in words that say it was not saved"):
            return
        screenshot(f"shell-close-refused-{what.split(':')[0]}.png")
        check(answer("harvo", REFUSED_AT_CLOSE, "戻る"), f"close: {what}: the user chooses to stay")
    check(process.poll() is None and len(windows_of("harvo", Atspi.Role.FRAME)) == 1, f"close: {what}: the window stays")
    check(wait_for(kept, "what was typed and why it was not saved"), f"close: {what}: 戻る keeps what was typed, and why it was not saved")
    check(request_close(x_window()), f"close: {what}: the window is asked to close again")
    check(answer("harvo", REFUSED_AT_CLOSE, "閉じる"), f"close: {what}: the refusal still unread, the user is asked again, and closes")
    code = ended(process, "the program to end once the user chose to close")
    check(code == 0, f"close: {what}: the program ends once the user chose to close (code {code})")


def refused_at_close(home):
    """Whatever the store refused is told before the window goes: a change refused while the close
    waited for it, and one refused just before the close (the window's thread served the write, so
    the close was taken only after the refusal)."""
    before = first_pattern_start(home)
    what = "a: a time typed without leaving its field, which the store refuses"
    process, frame, entry = start_on_conditions(home)
    try:
        if check(entry is not None, f"close: {what}: the pattern table shows"):
            check(type_without_leaving(entry, "7:45"), f"close: {what}: typed without leaving the field")
            asked_and_kept(home, what, process, lambda: None,
                           lambda: entry_shows(frame, PATTERN_START, "7:45") and BUSY in text_of(document_of(frame)))
    finally:
        stop(process)
    got = first_pattern_start(home)
    check(got == before, f"close: {what}: nothing is saved (start {got}, was {before})")

    what = "b: own times picked for a cell, which the store refuses"
    process, frame = start_window(home)
    try:
        row = frame and wait_for(lambda: find(document_of(frame), lambda n: n.get_role() == Atspi.Role.TABLE_ROW
                                              and text_of(n).startswith(MEMBER + "さん")), f"the month table's row of {MEMBER}")
        if not check(bool(row), f"close: {what}: the month table shows"):
            return
        click(row.get_child_at_index(1))
        opened = wait_for(lambda: press("harvo", Atspi.Role.PUSH_BUTTON, "時間を自分で決める"), "the cell's popover")
        entry = opened and wait_for(lambda: entry_named(frame, "開始"), "the popover's field 開始")
        if not check(bool(entry), f"close: {what}: the cell's popover offers its own times"):
            return
        check(type_without_leaving(entry, "10:00"), f"close: {what}: a time is typed")

        def send():
            press("harvo", Atspi.Role.PUSH_BUTTON, "この時間にする")
            # The page has the change on its way, or already its refusal, before the close is asked.
            wait_for(lambda: any(said in text_of(document_of(frame)) for said in ("保存しています…", NOT_SAVED)),
                     "the popover to say that the change is on its way")

        asked_and_kept(home, what, process, send,
                       lambda: entry_shows(frame, "開始", "10:00") and NOT_SAVED + BUSY in text_of(document_of(frame)).replace("\n", ""))
    finally:
        stop(process)
    db = sqlite3.connect(os.path.join(home, DATA_FOLDER, "shift.db"))
    try:
        stored = db.execute("SELECT count(*) FROM shift_assignment").fetchone()[0]
    finally:
        db.close()
    check(stored == 0, f"close: {what}: nothing is saved ({stored} shifts stored)")


def data_folder_under_a_file(home):
    """The data folder cannot be made: its parent is a file."""
    os.makedirs(os.path.join(home, ".local"))
    with open(os.path.join(home, ".local", "share"), "w") as f:
        f.write("a file where the data folder's parent should be")


def data_folder_on_a_missing_disk(home):
    """The data folder is a link to a disk that is not mounted."""
    os.makedirs(os.path.join(home, ".local", "share"))
    os.symlink(os.path.join(home, "not-mounted", "harvo"), os.path.join(home, DATA_FOLDER))


def failing_start(home, name, make, says):
    """A start-up step that fails tells the user why in a box, and on the standard error stream,
    and the program ends once the box is closed."""
    make(home)
    err_path = os.path.join(home, "stderr.txt")
    with open(err_path, "wb") as err_file:
        process = subprocess.Popen([PROGRAM], env=program_env(home), stdout=subprocess.DEVNULL, stderr=err_file)
    try:
        said = "Failed to setup app: "
        box = wait_for(lambda: window_showing("harvo", said), f"a box that says {said!r}")
        if not check(box is not None, f"{name}: a box tells the user that the program cannot start"):
            return
        shown = text_of(box)
        written = open(err_path, encoding="utf-8", errors="replace").read().strip()
        check(written.startswith(said) and written in shown,
              f"{name}: the box shows what is written to the standard error stream ({shown!r}, {written!r})")
        check(says in shown, f"{name}: the box says {says!r} ({shown!r})")
        check(not windows_of("harvo", Atspi.Role.FRAME), f"{name}: no main window is left beside the box")
        screenshot(f"shell-start-failure-{name}.png")
        check(process.poll() is None, f"{name}: the program waits for the user to read the box")
        check(answer("harvo", said, "閉じる"), f"{name}: the box closes with its button")
        code = ended(process, "the program to end once its box was closed")
        check(code == 1, f"{name}: the program ends with a failure once the box is closed (code {code})")
        check(not windows_of("harvo"), f"{name}: no window is left after a failed start")
    finally:
        stop(process)


def failing_starts(fresh_home):
    # What the box says of each, in the user's words: the data folder, the file on its way and what
    # to do, or that its place is not there now.
    cases = [("parent-is-a-file", data_folder_under_a_file,
              lambda home: "データを置くフォルダー（" + os.path.join(home, DATA_FOLDER) + "）を作れません。途中の「"
              + os.path.join(home, ".local", "share") + "」が、フォルダーではなくファイルです。"),
             ("link-to-a-missing-disk", data_folder_on_a_missing_disk, lambda home: "いまつながりません")]
    for name, make, says in cases:
        home = fresh_home()
        failing_start(home, name, make, says(home))

    env = program_env(fresh_home())
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    nodisplay = ran([PROGRAM], "the program without a display to end", env=env)
    code = nodisplay.returncode if nodisplay else None
    err = nodisplay.stderr.decode("utf-8", "replace") if nodisplay else ""
    check(code not in (0, None) and err.startswith("アプリの起動に失敗しました"),
          f"without a display the program stops with its message (code {code}: {err.strip()!r})")


# ---------------------------------------------------------------- a switch while a change waits

SECOND = "二号店"
SECOND_MEMBER = "田中"
# What the question before a switch says, of one change or of several.
GO_ON_ASKED = "このまま店舗を切り替えると、"
GO_ON_SWITCH = "保存しないで店舗を切り替える"
GO_BACK = "戻る"


def two_stores(home):
    """本店 with 山田 and 二号店 with 田中, both past their set-up: the store a first start makes, and
    a copy of it named in the program's list of stores. Whether both were made."""
    process, frame = start_window(home)
    try:
        setup = "お店のことを教えてください"
        made = frame is not None and wait_for(lambda: setup in text_of(document_of(frame)), f"the page to say {setup!r}")
    finally:
        stop(process)
    if not made:
        return False
    folder = os.path.join(home, DATA_FOLDER)
    first = sqlite3.connect(os.path.join(folder, "shift.db"))
    first.execute("UPDATE store SET setup_step = 9, name = '本店'")
    first.execute("INSERT INTO staff (name) VALUES (?)", (MEMBER,))
    first.commit()
    os.makedirs(os.path.join(folder, "stores", "2"))
    second = sqlite3.connect(os.path.join(folder, "stores", "2", "shift.db"))
    first.backup(second)
    first.close()
    second.execute("UPDATE store SET name = ?", (SECOND,))
    second.execute("UPDATE staff SET name = ?", (SECOND_MEMBER,))
    second.commit()
    second.close()
    registry = sqlite3.connect(os.path.join(folder, "stores.sqlite"))
    registry.execute("UPDATE profiles SET name = '本店' WHERE id = 1")
    registry.execute("INSERT INTO profiles (id, name) VALUES (2, ?)", (SECOND,))
    registry.commit()
    registry.close()
    return True


def rests_stored(home, *store):
    db = sqlite3.connect(os.path.join(home, DATA_FOLDER, *store, "shift.db"))
    try:
        return db.execute("SELECT count(*) FROM shift_assignment WHERE kind = 'rest'").fetchone()[0]
    finally:
        db.close()


def member_row(frame, member):
    return find(document_of(frame), lambda n: n.get_role() == Atspi.Role.TABLE_ROW and text_of(n).startswith(member + "さん"))


def store_button(frame, name):
    return find(document_of(frame), lambda n: n.get_role() == Atspi.Role.TOGGLE_BUTTON and n.get_name() == name)


def store_marked(frame, name):
    """Whether the store bar marks that store as the one open."""
    button = store_button(frame, name)
    try:
        return button is not None and button.get_state_set().contains(Atspi.StateType.PRESSED)
    except GLib.GError:
        return False


def on_two_stores(home, what):
    """本店 and 二号店 made, and the program started on 本店's month table with 二号店 in the store bar:
    the program, its window and the store bar's button for 二号店, or None for either of the last two."""
    if not check(two_stores(home), f"{what}: 本店 and 二号店 are made"):
        return None, None, None
    process, frame = start_window(home)
    row = frame and wait_for(lambda: member_row(frame, MEMBER), f"the month table's row of {MEMBER}")
    bar = row and wait_for(lambda: store_button(frame, SECOND), f"the store bar's button {SECOND}")
    shown = check(bool(bar) and store_marked(frame, "本店"), f"{what}: 本店's month table shows, with {SECOND} in the store bar")
    return process, frame, bar if shown else None


def answer_page_question(frame, button):
    """Presses the page question's button until the question goes: a question takes no press in
    its first moments, however long the machine takes to draw it."""
    def attempt():
        if GO_ON_ASKED not in text_of(document_of(frame)):
            return True
        press("harvo", Atspi.Role.PUSH_BUTTON, button)
        time.sleep(0.3)
        return GO_ON_ASKED not in text_of(document_of(frame))

    return wait_for(attempt, f"the page's question to be answered {button!r}")


def switch_while_a_change_waits(home, held_past_the_wait):
    """With the store held by another program, a cell of 本店 is changed and 二号店 pressed in the
    store bar at once. The window's own thread serves the save, so the press reaches the page only
    once the save has answered (nothing is painted meanwhile; the page's words that it saves first
    can show only between saves). Where the other program lets go within the store's wait (5 s), the
    change is stored in 本店 and 二号店 opens; where it holds past it, the change is refused, and the
    switch asks whether to leave it unsaved, naming it: 戻る keeps 本店 with why it was not saved,
    and nothing stored; pressed again and told to go on, the switch goes."""
    what = "held past the wait" if held_past_the_wait else "let go within the wait"
    process, frame, bar = on_two_stores(home, f"switch, {what}")
    if process is None:
        return
    try:
        if bar is None:
            return
        click(member_row(frame, MEMBER).get_child_at_index(1))
        rest = wait_for(lambda: find(document_of(frame), lambda n: n.get_role() == Atspi.Role.PUSH_BUTTON
                                     and n.get_name() == "休みにする"), "the cell's popover to offer 休みにする")
        if not check(bool(rest), f"switch, {what}: the cell's popover offers 休みにする"):
            return
        # Where both are is read before: while the change saves, the window does not answer.
        boxes = [node.get_extents(Atspi.CoordType.SCREEN) for node in (rest, bar)]
        with store_held(home):
            # The user presses the store bar while the change is on its way, as the mouse does.
            for box in boxes:
                Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c")
            if held_past_the_wait:
                asked = wait_for(lambda: GO_ON_ASKED in text_of(document_of(frame)), f"the page to ask {GO_ON_ASKED!r}")
                check(bool(asked), f"switch, {what}: once the change is refused, the switch asks first")
                screenshot("shell-switch-asks-once-the-change-is-refused.png")
            else:
                # Well within the store's wait, wherever the save began in it.
                time.sleep(1.5)
        if held_past_the_wait:
            check(answer_page_question(frame, GO_BACK), f"switch, {what}: the user chooses to stay")
            kept = wait_for(lambda: NOT_SAVED in text_of(document_of(frame)) and store_marked(frame, "本店"),
                            "本店 with why the change was not saved")
            check(bool(kept) and rests_stored(home) == 0, f"switch, {what}: 戻る keeps 本店, with why the change was not saved, and nothing stored")
            # The refusal does not shut the user in: pressed again, the switch asks, and goes on when told to.
            click(store_button(frame, SECOND))
            asked = wait_for(lambda: GO_ON_ASKED in text_of(document_of(frame)), f"the page to ask {GO_ON_ASKED!r}")
            check(bool(asked), f"switch, {what}: pressed again, the switch asks again")
            check(answer_page_question(frame, GO_ON_SWITCH), f"switch, {what}: the user chooses to go on")
        landed = wait_for(lambda: store_marked(frame, SECOND) and member_row(frame, SECOND_MEMBER),
                          f"the store bar to mark {SECOND} and its month table to show")
        check(bool(landed), f"switch, {what}: {SECOND} opens")
    finally:
        stop(process)
    kept = (rests_stored(home), rests_stored(home, "stores", "2"))
    expected = (0, 0) if held_past_the_wait else (1, 0)
    check(kept == expected, f"switch, {what}: rests stored in 本店 and {SECOND}: {kept}, as {expected}")


def page_button(frame, name):
    return find(document_of(frame), lambda n: n.get_role() == Atspi.Role.PUSH_BUTTON and n.get_name() == name)


def click_at(box, times=1):
    for _ in range(times):
        Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c")


def queued_presses_answer_nothing(home):
    """Presses made while the window serves a save that another program holds reach the page only
    once the save has answered, after the question they were aimed at has shown: they answer
    nothing. Where the question's buttons stand is read first, from the same question asked with
    nothing held; then, with the store held past the wait, a cell is changed, 二号店 pressed, and both
    of the question's buttons pressed twice, all while the window waits. The question still asks
    once the presses have come, 本店 stays open with its refused change, and nothing is stored; a
    press made once the question could be read answers it."""
    what = "presses queued while the window waits"
    process, frame, bar = on_two_stores(home, what)
    if process is None:
        return
    try:
        if bar is None:
            return
        # Read while the page is not under a question, which hides the rest of it.
        bar_box = bar.get_extents(Atspi.CoordType.SCREEN)

        def refuse_a_cell(day):
            click(member_row(frame, MEMBER).get_child_at_index(day))
            rest = wait_for(lambda: page_button(frame, "休みにする"), "the cell's popover to offer 休みにする")
            return rest and rest.get_extents(Atspi.CoordType.SCREEN)

        # Where the question's buttons stand, read from the question asked with nothing held.
        with store_held(home):
            rest = refuse_a_cell(1)
            if not check(bool(rest), f"{what}: the cell's popover offers 休みにする"):
                return
            click_at(rest)
            refused = wait_for(lambda: NOT_SAVED in text_of(document_of(frame)), "the change to be refused")
        if not check(bool(refused), f"{what}: the change is refused while the store is held"):
            return
        Atspi.generate_keyboard_event(0xFF1B, None, Atspi.KeySynthType.SYM)  # Escape closes the popover
        click(store_button(frame, SECOND))
        asked = wait_for(lambda: GO_ON_ASKED in text_of(document_of(frame)), f"the page to ask {GO_ON_ASKED!r}")
        go_on = asked and wait_for(lambda: page_button(frame, GO_ON_SWITCH), f"the question's button {GO_ON_SWITCH!r}")
        back = go_on and page_button(frame, GO_BACK)
        if not check(bool(back), f"{what}: the question asks, with {GO_BACK} and {GO_ON_SWITCH}"):
            return
        spots = [node.get_extents(Atspi.CoordType.SCREEN) for node in (go_on, back)]
        check(answer_page_question(frame, GO_BACK), f"{what}: the user chooses to stay, the first time")

        # The same again, with every press made while the window waits on the held store.
        with store_held(home):
            rest = refuse_a_cell(2)
            if not check(bool(rest), f"{what}: the cell's popover offers 休みにする again"):
                return
            click_at(rest)
            click_at(bar_box)
            for spot in spots:
                click_at(spot, times=2)
            asked = wait_for(lambda: GO_ON_ASKED in text_of(document_of(frame)), f"the page to ask {GO_ON_ASKED!r}")
            check(bool(asked), f"{what}: once the change is refused, the switch asks first")
        # Every press has come by now, and would have answered in its first moments.
        time.sleep(2)
        still = GO_ON_ASKED in text_of(document_of(frame))
        check(still, f"{what}: the presses made while the window waited answer nothing: the question still asks")
        screenshot("shell-queued-presses-answer-nothing.png")
        check(answer_page_question(frame, GO_BACK), f"{what}: a press made once the question could be read answers it")
        kept = wait_for(lambda: NOT_SAVED in text_of(document_of(frame)) and store_marked(frame, "本店"),
                        "本店 with why the change was not saved")
        check(bool(kept), f"{what}: 本店 stays open, with why its change was not saved")
    finally:
        stop(process)
    kept = (rests_stored(home), rests_stored(home, "stores", "2"))
    check(kept == (0, 0), f"{what}: nothing stored in 本店 or {SECOND}: {kept}")


# ---------------------------------------------------------------- the probe page

def probe(home):
    app = os.path.basename(PROBE)
    record = install_recording_viewer(home, ["x-scheme-handler/https", "x-scheme-handler/file", "text/plain"])
    process = subprocess.Popen([PROBE], env=program_env(home), cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        frame = wait_for(lambda: (windows_of(app, Atspi.Role.FRAME) or [None])[0], "the probe's window")
        document = wait_for(lambda: document_of(frame), "the probe page in the window")
        if not check(document is not None, "the probe page loads"):
            return

        def log():
            return text_of(document_of(frame))

        def log_has(token):
            return wait_for(lambda: token in log(), f"the probe's log to show {token!r}")

        log_has("update:")
        for token, what in [
            ("bridge=yes", "the bridge is installed before the page's scripts run"),
            ("trouble:ok=null", "a command's JSON result resolves the page's promise"),
            ("nothing:err=Command no_such_command not found", "a name that is no command is rejected with its text"),
            ("manual:err=使い方の画面を選び直してください", "a body's Japanese text rejects the promise unchanged"),
            ("update:err=", "the update check runs natively (the probe's release address is a closed local port) and its failure rejects the page's promise"),
        ]:
            check(token in log(), what)

        # The page's confirm and alert stop its script until answered, so its log is read at the end.
        check(answer(app, "保存する場所を選ぶ", "保存"), "the native save dialog opens and takes the suggested name")
        check(answer(app, "ファイルを選ぶ", "やめる"), "the native open dialog opens")
        if wait_for(lambda: window_showing(app, "消してもよいですか？"), "the page's confirm"):
            screenshot("shell-confirm.png")
        check(answer(app, "消してもよいですか？", "OK"), "the page's confirm shows a native box")
        check(answer(app, "次へ進んでもよいですか？", "やめる"), "a second confirm shows a native box")
        check(answer(app, "おしらせです", "OK"), "the page's alert shows a native box")
        check(log_has("ready"), "the page goes on after the alert")
        for token, what in [
            ('save:ok="/tmp/シフト表.pdf"', "the save dialog answers the chosen path"),
            ("open:ok=null", "a cancelled dialog answers null"),
            ("confirm:true confirm:false", "the confirm answers true for OK and false for cancel"),
        ]:
            check(token in log(), what)

        # Links: a web link with target _blank goes to the system; a file link does not leave the page.
        check(press(app, Atspi.Role.LINK, "外のページ"), "the web link is there")
        opened = wait_for(lambda: read_lines(record), "the system's program to be asked to open the web link")
        check(opened == ["https://example.invalid/help"], f"a web link opens with the system's program (got {opened})")
        press(app, Atspi.Role.LINK, "ファイルへのリンク")
        press(app, Atspi.Role.LINK, "ページの中")
        time.sleep(1.0)
        check(read_lines(record) == ["https://example.invalid/help"], "a file link is not handed to the system")
        check("ready" in log() and len(windows_of(app, Atspi.Role.FRAME)) == 1, "the window stays on its own page")

        # The page is asked to leave its fields before the window goes. One that answers with a
        # question has the user asked; one whose saves still wait when the bound has passed, too.
        window_id = x_window()
        for close, said, after in [("leaving1", "入れたものが保存されていません。", 0),
                                   ("leaving2", "保存の終わっていない変更が1件あります。", 4)]:
            started = time.monotonic()
            check(window_id is not None and request_close(window_id), f"{close}: the probe's window is asked to close")
            check(log_has(close), f"{close}: a close asks the page to leave its fields")
            box = wait_for(lambda: window_showing(app, said), f"{close}: the box that asks {said!r}")
            took = time.monotonic() - started
            check(box is not None and took >= after, f"{close}: the user is asked {said!r} ({took:.1f} s)")
            if box is not None:
                screenshot(f"shell-close-asks-{close}.png")
            check(answer(app, said, "戻る"), f"{close}: the user chooses to stay")
            time.sleep(1.0)
            check(process.poll() is None and len(windows_of(app, Atspi.Role.FRAME)) == 1, f"{close}: the window stays")

        # One that never answers, and has nothing to say once the bound has passed, keeps the window
        # only for the bound.
        check(window_id is not None and request_close(window_id), "the probe's window is asked to close")
        started = time.monotonic()
        check(log_has("leaving3"), "a close asks the page to leave its fields")
        time.sleep(1.0)
        check(process.poll() is None, "the window waits for the page's answer")
        code = ended(process, "the probe to end once the bound of its close passed")
        took = time.monotonic() - started
        # The bound (5 s) runs from the close request, sent before the clock started; past it, only
        # the end of the program, which a loaded machine may draw out.
        if not check(code == 0 and 4 < took < 30,
                     f"a page that never answers keeps the window only for the bound (code {code}, {took:.1f} s)"):
            print("the probe's log:\n" + (process.stderr.read().decode("utf-8", "replace") if code is not None else ""), flush=True)
    finally:
        stop(process)


def main():
    homes = []

    def fresh_home():
        homes.append(tempfile.mkdtemp(prefix="harvo-shell-"))
        return homes[-1]

    try:
        real_program(fresh_home())
        closing(fresh_home())
        for held_past_the_wait in (True, False):
            switch_while_a_change_waits(fresh_home(), held_past_the_wait)
        queued_presses_answer_nothing(fresh_home())
        failing_starts(fresh_home)
        probe(fresh_home())
    finally:
        for h in homes:
            shutil.rmtree(h, ignore_errors=True)


main()
if failures:
    print(f"window tests: {len(failures)} checks failed")
    sys.exit(1)
print("window tests passed")
