#!/usr/bin/env python3
"""The utility as a user runs it: a copy of ClearCache.exe in a folder of its own (with a
blank in its path) and a Cache folder beside it, started under Wine on the test display,
clicked with the real mouse (xdotool), photographed and closed; in English (the display
language) and in German and Chinese chosen by ClientConfig.ini. Also: no argument or only
blanks end at once without a window, and closing during a run ends the process with 0;
during a clear of 40,000 files the bar advances on the screen, the window drags, and a click
on the close button or Alt+F4 ends the process at once, leaving the files not yet deleted;
Alt+F4 ends it with 0; copies whose language archive or skin resource cannot be found end
silently with 0, or with the kit's message box and 1. Chinese texts are drawn as glyphs, not
boxes, under an English display language too; an opaque shadow image stays below the window,
also when the window is activated again after another program's window was raised over it;
the DLLs that can wait are not loaded before the window shows.

usage: startup_e2e.py <ClearCache.exe> <startup_probe.exe> <wine-run.sh> <screenshot folder>
"""
import contextlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

EXE, PROBE, WINE_RUN, SHOTS = sys.argv[1:5]
WIDTH, HEIGHT = 470, 295
CLEAR_BUTTON = (420, 135)  # centre of "clearbtn" in window coordinates
CLOSE_BUTTON = (455, 23)  # centre of "closebtn"
FILES = ["a.tmp", "b.tmp", "c.tmp", os.path.join("sub", "d.tmp"), os.path.join("sub", "e.tmp")]

# The shadow image of the skin, looked up beside the executable.
SHADOW_IMAGE = os.path.join("Resource", "Common", "shadow.png")
# The texts that the window, its tooltip and the kit's message box show in Chinese.
CHINESE_TEXTS = ["清除缓存", "关闭", "清除进度", "清除", "开始清除缓存", "清除缓存完成。",
                 "清除緩存", "關閉", "清除進度", "開始清除緩存", "清除緩存完成。", "加载资源文件失败："]
# In window coordinates: the title, the status line and the button "clearbtn".
TEXT_AREAS = {"title": (20, 16, 440, 50), "status": (20, 100, 370, 130),
              "button": (380, 120, 460, 150)}
display_language = "en_US.UTF-8"

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def env():
    e = dict(os.environ)
    e["LC_ALL"] = display_language  # the configuration file overrides it
    return e


def windows_path(path):
    """The name under which Wine's programs see a host path: the prefix's drive whose
    folder holds it (the prefix has no drive to the host's "/")."""
    real = os.path.realpath(path)
    devices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
    best = None
    for entry in os.listdir(devices):
        if len(entry) != 2 or entry[1] != ":":
            continue
        root = os.path.realpath(os.path.join(devices, entry))
        if (real == root or real.startswith(root.rstrip("/") + "/")) and (not best or len(root) > len(best[1])):
            best = (entry.upper(), root)
    if not best:
        raise RuntimeError(f"no drive of the Wine prefix holds {path}")
    relative = os.path.relpath(real, best[1])
    return best[0] + "\\" + ("" if relative == "." else relative.replace("/", "\\"))


def run_wine(args, timeout=60):
    # wine-run.sh hands the program's output over once it has ended.
    r = subprocess.run([WINE_RUN] + args, env=env(), stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                       timeout=timeout, text=True, encoding="utf-8", errors="replace")
    return r.returncode, r.stdout.strip()


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def silent_without_tail():
    for label, tail in [("no argument", None), ("blanks only", "  \t  ")]:
        args = [PROBE, "launch", windows_path(EXE)] + ([tail] if tail is not None else [])
        rc, out = run_wine(args)
        check(rc == 0 and out == "window=0 exit=0",
              f"{label}: exits 0 without a window ({out!r})")


@contextlib.contextmanager
def running_copy(tag, files, config=None, beside=None):
    """A copy of the utility in a folder of its own with these cache files, started with an
    argument. A blank in the path: the program's name reaches it in double quotes.
    beside: {relative path: bytes} planted beside the executable."""
    folder = tempfile.mkdtemp(prefix=f"clear cache {tag}-")
    try:
        exe = os.path.join(folder, "ClearCache.exe")
        shutil.copy(EXE, exe)
        for name, data in (beside or {}).items():
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        cache = os.path.join(folder, "Cache")
        for name in files:
            os.makedirs(os.path.dirname(os.path.join(cache, name)), exist_ok=True)
            with open(os.path.join(cache, name), "w") as f:
                f.write("cached data\n")
        if config:
            with open(os.path.join(folder, "ClientConfig.ini"), "w", newline="\r\n") as f:
                f.write(f"[CLIENT_CONFIG]\nLanguage={config}\n")
        with open(os.path.join(folder, "wine.log"), "w") as log:
            # Not a pipe: Wine's helper processes would keep it open after the program ends.
            proc = subprocess.Popen([WINE_RUN, exe, "x"], env=env(), stdout=log, stderr=log,
                                    stdin=subprocess.DEVNULL)
            try:
                yield cache, proc
            finally:
                if proc.poll() is None:
                    # SIGTERM: wine-run.sh then ends the program too. A program left
                    # running keeps a window of the same class on the display, which
                    # the next steps would find and click instead of their own.
                    proc.terminate()
                    try:
                        proc.wait(timeout=10)
                    except subprocess.TimeoutExpired:
                        proc.kill()
                        proc.wait()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def find_window(tag):
    """(left, top, right, bottom) of the utility's window and the monitor's work area."""
    rc, out = run_wine([PROBE, "find"])
    check(rc == 0 and out.startswith("window "), f"{tag}: the window appears ({out!r})")
    if rc != 0:
        return None
    words = out.split()
    return [int(x) for x in words[1:5]], [int(x) for x in words[6:10]]


def click(left, top, point):
    # From outside the window first: a move onto the spot where the pointer already is
    # makes "--sync" wait 15 s for a motion that never comes, and the window would see
    # no pointer entering it before the press.
    xdotool("mousemove", 0, 0)
    xdotool("mousemove", "--sync", left + point[0], top + point[1])
    time.sleep(0.3)
    xdotool("click", "1")


def exit_code(proc, timeout):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def full_run(lang, config, close_button=False):
    with running_copy(lang, FILES, config) as (cache, proc):
        found = find_window(lang)
        if found is None:
            return
        (left, top, right, bottom), (wl, wt, wr, wb) = found
        check((right - left, bottom - top) == (WIDTH, HEIGHT),
              f"{lang}: the window is {WIDTH}x{HEIGHT} ({right - left}x{bottom - top})")
        cx, cy = wl + (wr - wl - WIDTH) // 2, wt + (wb - wt - HEIGHT) // 2
        check(abs(left - cx) <= 1 and abs(top - cy) <= 1,
              f"{lang}: the window is centred on the work area (at {left},{top}, centre {cx},{cy})")

        click(left, top, CLEAR_BUTTON)
        deadline = time.time() + 30
        while time.time() < deadline and any(
                os.path.exists(os.path.join(cache, n)) for n in FILES):
            time.sleep(0.1)
        left_over = [n for n in FILES if os.path.exists(os.path.join(cache, n))]
        check(not left_over, f"{lang}: a click on Clear deletes the cache files ({left_over})")
        check(os.path.isdir(os.path.join(cache, "sub")), f"{lang}: the folders stay")
        time.sleep(1.0)  # the finish message and the repaint after the last deletion
        os.makedirs(SHOTS, exist_ok=True)
        shot = os.path.join(SHOTS, f"screenshot-{lang}.png")
        subprocess.run(["import", "-window", "root", "-crop",
                        f"{WIDTH}x{HEIGHT}+{left}+{top}", "+repage", shot], check=True)
        check(os.path.getsize(shot) > 0, f"{lang}: screenshot {shot}")

        if close_button:
            click(left, top, CLOSE_BUTTON)
            how = "a click on the close button"
        else:
            rc, _ = run_wine([PROBE, "close"])
            check(rc == 0, f"{lang}: WM_CLOSE posted")
            how = "WM_CLOSE"
        code = exit_code(proc, 30)
        check(code == 0, f"{lang}: after {how} the process ends with exit code 0 ({code})")


def close_while_clearing():
    """Closing the window while a worker deletes files ends the process at once with 0."""
    files = [os.path.join(f"d{d}", f"f{i}.tmp") for d in range(20) for i in range(250)]
    with running_copy("busy", files) as (cache, proc):
        found = find_window("busy")
        if found is None:
            return
        (left, top, _, _), _ = found
        click(left, top, CLEAR_BUTTON)
        # Close once the deletion is under way.
        deadline = time.time() + 15
        while time.time() < deadline and os.path.exists(os.path.join(cache, files[0])):
            time.sleep(0.02)
        check(not os.path.exists(os.path.join(cache, files[0])),
              "busy: the deletion is under way when the window is closed")
        run_wine([PROBE, "close"])
        code = exit_code(proc, 20)
        left_over = sum(len(names) for _, _, names in os.walk(cache))
        check(code == 0, f"busy: closed during a run, the process ends with 0 ({code}; "
              f"{left_over} of {len(files)} files left)")


def x_window_under_pointer():
    out = subprocess.run(["xdotool", "getmouselocation", "--shell"], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    return dict(line.split("=", 1) for line in out.split())["WINDOW"]


def x_position(xid):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", xid], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return (int(values["X"]), int(values["Y"])) if "X" in values else None


def x_viewable(xid):
    r = subprocess.run(["xwininfo", "-id", xid], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       text=True)
    return r.returncode == 0 and "IsViewable" in r.stdout


def busy_window(how):
    """During a clear of 40,000 files the window stays live: the bar advances on the screen
    with the run's status text, a drag of the title strip moves the window, and <how> (a
    click on the close button, or Alt+F4) removes it within 0.5 s and ends the process
    within 2 s; the files not yet deleted stay, whole."""
    tag = f"busy, {how}"
    files = [os.path.join(f"d{d}", f"f{i}.tmp") for d in range(40) for i in range(1000)]
    with running_copy("busy", files) as (cache, proc):
        found = find_window(tag)
        if found is None:
            return
        (left, top, _, _), _ = found
        idle = screen_pixels(left, top, WIDTH, HEIGHT)
        def left_over():
            return [os.path.join(d, n) for d, _, names in os.walk(cache) for n in names]

        click(left, top, CLEAR_BUTTON)
        # The worker counts all files before it deletes the first: on a loaded machine
        # that takes a while.
        deadline = time.time() + 45
        while time.time() < deadline and len(left_over()) == len(files):
            time.sleep(0.1)
        check(len(left_over()) < len(files), f"{tag}: the deletion is under way")

        # The bar's filled part on the screen, and the status line against the idle one.
        x0, y0, x1, y1 = TEXT_AREAS["status"]
        filled, status_changed = [], []
        for _ in range(4):
            time.sleep(0.3)
            at = screen_pixels(left, top, WIDTH, HEIGHT)
            filled.append(sum(at(x, 140) != (0x29,) * 3 for x in range(20, 370)))
            status_changed.append(any(at(x, y) != idle(x, y) for y in range(y0, y1) for x in range(x0, x1)))
        check(0 < filled[0] < filled[-1] and all(a <= b for a, b in zip(filled, filled[1:])),
              f"{tag}: the bar advances on the screen (filled pixels {filled})")
        check(all(status_changed), f"{tag}: the status line shows the run's text ({status_changed})")

        # A drag of the title strip.
        xdotool("mousemove", "--sync", left + 100, top + 25)
        time.sleep(0.3)
        xid = x_window_under_pointer()
        before = x_position(xid)
        xdotool("mousedown", "1")
        for step in range(1, 5):
            time.sleep(0.05)
            xdotool("mousemove", left + 100 + 15 * step, top + 25 + 10 * step)
        time.sleep(0.1)
        xdotool("mouseup", "1")
        deadline = time.time() + 2
        while time.time() < deadline and before and x_position(xid) != (before[0] + 60, before[1] + 40):
            time.sleep(0.05)
        after = x_position(xid)
        check(before is not None and after == (before[0] + 60, before[1] + 40),
              f"{tag}: a drag of the title strip moves the window by 60,40 ({before} -> {after})")
        left, top = left + 60, top + 40

        if how == "close button":
            xdotool("mousemove", 0, 0)
            xdotool("mousemove", "--sync", left + CLOSE_BUTTON[0], top + CLOSE_BUTTON[1])
            time.sleep(0.3)
            start = time.time()
            xdotool("click", "1")
        else:
            xdotool("mousemove", "--sync", left + 200, top + 250)
            time.sleep(0.3)
            start = time.time()
            xdotool("key", "alt+F4")
        gone = None
        while time.time() < start + 10:
            if not x_viewable(xid):
                gone = time.time() - start
                break
            time.sleep(0.01)
        code = exit_code(proc, 10)
        ended = time.time() - start
        check(gone is not None and gone <= 0.5,
              f"{tag}: the window is removed within 0.5 s ({gone if gone is None else round(gone, 2)} s)")
        check(code == 0 and ended <= 2.0, f"{tag}: the process ends with 0 within 2 s "
              f"({code}, {ended:.2f} s)")

        first = left_over()
        time.sleep(1.0)
        later = left_over()
        whole = all(open(path).read() == "cached data\n" for path in later)
        check(0 < len(first) == len(later) and whole,
              f"{tag}: the files not yet deleted stay, whole ({len(first)}, a second later "
              f"{len(later)} of {len(files)}; all whole: {whole})")


def hide_resource(path, type_name, number):
    """Renumbers resource <number> of the named type in the PE file, so that the program
    no longer finds it. (Wine's UpdateResourceW cannot rewrite an image whose resource
    section is not its last.) True when the entry was found and changed."""
    data = bytearray(open(path, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], \
        struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    base = None
    for i in range(sections):
        header = optional + optional_size + 40 * i
        size, rva, _, raw = struct.unpack_from("<IIII", data, header + 8)
        if rva <= rsrc_rva < rva + size:
            base = raw + rsrc_rva - rva
    if base is None:
        return False

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, directory + 12)
        return [directory + 16 + 8 * i for i in range(named + ids)]

    for entry in entries(base):
        name, target = struct.unpack_from("<II", data, entry)
        if not name & 0x80000000 or not target & 0x80000000:
            continue
        length = struct.unpack_from("<H", data, base + (name & 0x7FFFFFFF))[0]
        start = base + (name & 0x7FFFFFFF) + 2
        if data[start:start + 2 * length].decode("utf-16-le").upper() != type_name.upper():
            continue
        for inner in entries(base + (target & 0x7FFFFFFF)):
            if struct.unpack_from("<I", data, inner)[0] == number:
                struct.pack_into("<I", data, inner, 0x7FFF)  # a number nothing asks for
                open(path, "wb").write(data)
                return True
    return False


def missing_resources():
    """A copy without its language archive ends at once, silently, with 0; a copy without
    its skin shows the kit's message box and ends with 1."""
    box_text = "\u52a0\u8f7d\u8d44\u6e90\u6587\u4ef6\u5931\u8d25\uff1a129"
    cases = [("no language archive", "ZIPRES", 136, "window=0 exit=0"),
             ("no skin", "XML", 129, None)]
    for label, type_name, number, expected in cases:
        folder = tempfile.mkdtemp(prefix="clear cache resource-")
        try:
            exe = os.path.join(folder, "ClearCache.exe")
            shutil.copy(EXE, exe)
            if not hide_resource(exe, type_name, number):
                check(False, f"{label}: resource {number} found in the copy")
                continue
            rc, out = run_wine([PROBE, "launch", windows_path(exe), " x"])
            if expected is not None:
                check(rc == 0 and out == expected, f"{label}: exits 0 without a window ({out!r})")
            else:
                # "box=<caption>|<texts of its controls>", then the window line.
                lines = out.splitlines()
                box = lines[0][len("box="):].split("|") if lines[0].startswith("box=") else []
                check(rc == 0 and len(lines) == 2 and box[:1] == ["Duilib"]
                      and box_text in box[1:] and lines[1].endswith(" exit=1"),
                      f"{label}: message box {box_text!r} captioned 'Duilib', then exit "
                      f"code 1 ({out!r})")
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def alt_f4():
    """Alt+F4 on the window, as a user presses it, ends the process with 0."""
    with running_copy("alt-f4", []) as (_, proc):
        found = find_window("alt-f4")
        if found is None:
            return
        (left, top, _, _), _ = found
        # Keys go to the window under the pointer: an empty spot of the body.
        xdotool("mousemove", "--sync", left + 200, top + 250)
        time.sleep(0.3)
        xdotool("key", "alt+F4")
        code = exit_code(proc, 30)
        check(code == 0, f"alt-f4: Alt+F4 ends the process with exit code 0 ({code})")


def screen_pixels(left, top, width, height):
    """(r, g, b) at (x, y) of a screen area, read from a screenshot of it."""
    raw = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}",
                          "+repage", "-depth", "8", "rgb:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    return lambda x, y: tuple(raw[3 * (y * width + x):3 * (y * width + x) + 3])


def png_pixels(path):
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    return lambda x, y: tuple(raw[3 * (y * WIDTH + x):3 * (y * WIDTH + x) + 3])


def reactivate(left, top):
    """The probe raises its window over the utility; once it is ready, a click on the
    utility's uncovered body (away from the caption and the controls)."""
    probe = subprocess.Popen([WINE_RUN, PROBE, "reactivate", "wait"], env=env(),
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             stdin=subprocess.DEVNULL, text=True)
    try:
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^cover ready$"],
                       stdout=subprocess.DEVNULL, timeout=20)
        click(left, top, (30, 250))
    except subprocess.TimeoutExpired:
        pass  # the probe reports what it saw
    try:
        out = probe.communicate(timeout=30)[0]
    except subprocess.TimeoutExpired:
        probe.kill()
        out = probe.communicate()[0]
    return probe.returncode, out.strip()


def shadow_below():
    """An opaque magenta shadow image: the window's inside shows its own colours, the shadow
    shows around it and stands just below it in the order, also after it was asked to rise."""
    magenta = (255, 0, 255)
    png = subprocess.run(["convert", "-size", "32x32", "xc:#FF00FF", "PNG32:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    with running_copy("shadow", [], beside={SHADOW_IMAGE: png}) as (_, proc):
        found = find_window("shadow")
        if found is None:
            return
        (left, top, _, _), _ = found
        rc, out = run_wine([PROBE, "shadow"])
        check(rc == 0 and out == "shadow=1 below=1 raised_below=1",
              f"shadow: just below the window, also after a request to raise it ({out!r})")
        at = screen_pixels(left - 4, top - 4, WIDTH + 8, HEIGHT + 8)
        own = {"title strip": ((100, 5), (0x1D,) * 3), "body": ((235, 250), (0x23,) * 3),
               "progress bar": ((200, 140), (0x29,) * 3), "body's left edge": ((2, 200), (0x23,) * 3)}
        for what, ((x, y), colour) in own.items():
            seen = at(x + 4, y + 4)
            check(seen == colour, f"shadow: the window's {what} shows {colour} ({seen})")
        around = [(1, 150), (WIDTH + 6, 150), (235, 1), (235, HEIGHT + 6)]
        seen = [at(x, y) for x, y in around]
        check(all(p == magenta for p in seen), f"shadow: the shadow shows around the window ({seen})")
        # Another program's window raised over the utility's lower right quarter; the
        # utility made active again by that program, then by a click on its body.
        for how in ("SetForegroundWindow", "a click"):
            rc, out = reactivate(left, top) if how == "a click" else \
                run_wine([PROBE, "reactivate", "foreground"])
            check(rc == 0 and out == "covered=1 active=1 below=1 edge=ff00ff",
                  f"shadow: after another program's window was raised over the window and "
                  f"{how} activated it again, the shadow is just below it and shows over "
                  f"the other window ({out!r})")
        run_wine([PROBE, "close"])
        exit_code(proc, 30)


def nothing_loaded_early():
    """WinINet, Winsock, the shell and the common controls wait until they are used."""
    rc, out = run_wine([PROBE, "modules", windows_path(EXE)])
    check(rc == 0 and out == "loaded=", f"start-up: none of the DLLs that can wait is loaded "
          f"when the window shows ({out!r})")


def chinese_glyphs():
    """Every Chinese text is drawn as glyphs, not boxes, in the skin's fonts and in the
    tooltip's and message box's fonts: under a Chinese display language, and then under an
    English one (after the Chinese run, as Wine rewrites some font links on that change)."""
    global display_language
    escaped = [t.encode("ascii", "backslashreplace").decode() for t in CHINESE_TEXTS]
    for language in ("zh_CN.UTF-8", "en_US.UTF-8"):
        display_language = language
        try:
            rc, out = run_wine([PROBE, "glyphs"] + escaped)
        finally:
            display_language = "en_US.UTF-8"
        lines = out.splitlines()
        check(rc == 0 and len(lines) == 4 and all(l.endswith(" boxes=0") for l in lines),
              f"{language}: Chinese texts are glyphs, not boxes, in every font ({lines})")


def chinese_screenshots_alike():
    """Chinese chosen by ClientConfig.ini under an English display language looks like
    Chinese chosen by a Chinese display language: title, status line and button."""
    global display_language
    display_language = "zh_CN.UTF-8"
    try:
        full_run("cn-display", None)
    finally:
        display_language = "en_US.UTF-8"
    shots = [os.path.join(SHOTS, f"screenshot-{lang}.png") for lang in ("cn", "cn-display")]
    if not all(os.path.exists(s) for s in shots):
        check(False, "Chinese screenshots alike: both screenshots exist")
        return
    a, b = png_pixels(shots[0]), png_pixels(shots[1])
    for what, (x0, y0, x1, y1) in TEXT_AREAS.items():
        differ = sum(a(x, y) != b(x, y) for y in range(y0, y1) for x in range(x0, x1))
        check(differ == 0, f"Chinese screenshots alike: the {what} is drawn the same under "
              f"an English and a Chinese display language ({differ} pixels differ)")


def main():
    if not os.environ.get("DISPLAY"):
        print("no display")
        return 77
    silent_without_tail()
    missing_resources()
    full_run("en", None)
    full_run("de", "de", close_button=True)
    full_run("cn", "cn")
    chinese_screenshots_alike()
    chinese_glyphs()
    shadow_below()
    nothing_loaded_early()
    close_while_clearing()
    busy_window("close button")
    busy_window("Alt+F4")
    alt_f4()
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
