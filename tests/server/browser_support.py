"""What the browser tests share: finding Debian's Chromium and chromedriver, starting the
server on a free loopback port and a headless Chromium for the page, reading the replay's
PNG shots and comparing frames, and reading a walk script into the inputs a user makes.
"""
import os
import re
import shutil
import struct
import subprocess
import time
import zlib

SKIP = 77
# The page's control bar above the frame.
BAR = 32


def find_browser():
    for browser, driver in (("/usr/bin/chromium", "/usr/bin/chromedriver"),):
        if os.access(browser, os.X_OK) and os.access(driver, os.X_OK):
            return browser, driver
    return None


def decode_png(data):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG, not interlaced."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or kind not in (2, 6) or interlace:
                raise ValueError("unsupported PNG")
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
    channels = 3 if kind == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        ftype, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if channels == 4:
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
            line = rgb
        rows.append(bytes(line))
    return width, height, rows


def differing(expected, actual, width=1600, height=814):
    """How many pixels of the top-left width x height differ, and the first one."""
    (ew, eh, erows), (aw, ah, arows) = expected, actual
    if ew < width or eh < height or aw < width or ah < height:
        return width * height, "sizes %dx%d and %dx%d" % (ew, eh, aw, ah)
    count, first = 0, None
    for y in range(height):
        e, a = erows[y][:width * 3], arows[y][:width * 3]
        if e == a:
            continue
        for x in range(width):
            if e[3 * x:3 * x + 3] != a[3 * x:3 * x + 3]:
                count += 1
                if first is None:
                    first = "first at %d,%d: %s instead of %s" % (
                        x, y, tuple(a[3 * x:3 * x + 3]), tuple(e[3 * x:3 * x + 3]))
    return count, first


def walk_steps(path):
    """(kind, value) per line: ('key', K), ('click', (x, y, button, double)), ('shot', F)."""
    steps = []
    for line in open(path, encoding="utf-8").read().splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        command, _, arg = line.partition(" ")
        if command == "key":
            steps.append(("key", arg if arg == " " else arg.rstrip()))
        elif command == "type":
            steps.extend(("key", ch) for ch in arg)
        elif command in ("click", "rclick"):
            column, row = (int(v) for v in arg.split())
            steps.append(("click", (8 * (column - 1) + 4, 22 + 12 * (row - 1) + 6,
                                    "right" if command == "rclick" else "left")))
        elif command == "shot":
            steps.append(("shot", arg.strip()))
    return steps


# Flags of every headless Chromium the tests start: nothing of its own on the network.
CHROMIUM_FLAGS = ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--hide-scrollbars")


def start_server(binary, data, log_path, *extra):
    """Starts the server on a free port of 127.0.0.1 with its log in log_path; returns the
    process and the address it says it listens at."""
    log = open(log_path, "w+")
    proc = subprocess.Popen([binary, "--dir", data, "--listen", "127.0.0.1:0"] + list(extra),
                            stderr=log)
    for _ in range(200):
        log.seek(0)
        m = re.search(r"at (http://127\.0\.0\.1:\d+/)", log.read())
        if m:
            return proc, m.group(1)
        time.sleep(0.05)
    proc.kill()
    proc.wait()
    raise RuntimeError("the server did not say where it listens")


def start_chromium(browser, driver_path, profile, *flags, metrics=None):
    """A headless Chromium through chromedriver with its profile in the folder profile and
    flags besides CHROMIUM_FLAGS; metrics (width, height, ratio) emulates a viewport."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for flag in CHROMIUM_FLAGS + flags + ("--user-data-dir=" + profile,):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    if metrics:
        emulate(driver, *metrics)
    return driver


def stop_all(driver, proc, work, kill=False):
    """Ends what a browser test started: the browser, the server (killed when kill, else
    asked to stop) and its scratch folder; any of them may not have started."""
    if driver:
        driver.quit()
    if proc:
        if kill:
            proc.kill()
        else:
            proc.terminate()
        proc.wait()
    shutil.rmtree(work, ignore_errors=True)


def emulate(driver, width, height, ratio):
    """A desktop viewport of width x height CSS pixels at device pixel ratio ratio."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": ratio,
                            "mobile": False})
