#!/usr/bin/python3
"""The page on other devices and habits, in headless Chromium (Debian's, through chromedriver):
a phone (390 x 844, ratio 3, touch) that continues through the start prompt, opens the
lookup, types a name with a typo in the text entry, corrects it and sends it; paste on the
frame; the bar's Zoom on the phone; dead keys and an input method on the frame; a clipboard
whose reading is refused; accented names; the notice for a character outside Windows-1252;
a reload, Back and
Forward in the middle of a record view; a connection cut for 3 s by a proxy on loopback; a
made-up token; two tabs with one token; a resume time that passes (the memory comes back);
a proxy that drops the WebSocket upgrade. The expected frames are the replay's shots.

    browser_devices_test.py SERVER REPLAY SAMPLE_DIR      (exit 77: no Chromium here)
"""
import base64
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_support import SKIP, decode_png, differing, find_browser  # noqa: E402

# Names of the fixture lines, in Windows-1252 in the file.
ACCENTED = ["BÁNKÚTI 1201", "BÁNKÚTI 1205", "ŠIROKÁ", "ŽITNÁ", "ŒUVRE"]
BAR = 32
problems = []


def fail(text):
    print("browser devices test: FAILED: " + text, flush=True)
    problems.append(text)


def cell_pixel(column, row):
    return 8 * (column - 1) + 4, 22 + 12 * (row - 1) + 6


class Server:
    def __init__(self, binary, data, work, *extra):
        self.log_path = os.path.join(work, "server-%d.log" % time.time_ns())
        self.log = open(self.log_path, "w+")
        self.proc = subprocess.Popen([binary, "--dir", data, "--listen", "127.0.0.1:0"] + list(extra),
                                     stderr=self.log)
        self.port = None
        for _ in range(400):
            m = re.search(r"at http://127\.0\.0\.1:(\d+)/", self.text())
            if m:
                self.port = int(m.group(1))
                break
            time.sleep(0.05)
        if not self.port:
            raise RuntimeError("the server did not say where it listens")
        self.url = "http://127.0.0.1:%d/" % self.port

    def text(self):
        self.log.seek(0)
        return self.log.read()

    def rss_kib(self):
        for line in open("/proc/%d/status" % self.proc.pid):
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
        return 0

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Proxy:
    """A TCP proxy on loopback to port: it can cut every connection and refuse new ones for a
    while, drop the WebSocket upgrade headers from requests (as some proxies do), or name a
    client for them in X-Forwarded-For (as a trusted proxy does)."""

    def __init__(self, port, drop_upgrade=False, forwarded_for=None):
        self.target = port
        self.drop_upgrade = drop_upgrade
        self.forwarded_for = forwarded_for
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.url = "http://127.0.0.1:%d/" % self.port
        self.refuse_until = 0
        self.live = []
        self.lock = threading.Lock()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            if time.time() < self.refuse_until:
                client.close()
                continue
            try:
                upstream = socket.create_connection(("127.0.0.1", self.target), timeout=5)
                upstream.settimeout(None)
            except OSError:
                client.close()
                continue
            with self.lock:
                self.live += [client, upstream]
            threading.Thread(target=self.pump, args=(client, upstream, True), daemon=True).start()
            threading.Thread(target=self.pump, args=(upstream, client, False), daemon=True).start()

    def pump(self, src, dst, request):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                if request and self.drop_upgrade:
                    data = re.sub(rb"(?im)^Upgrade:[^\r\n]*\r\n", b"", data)
                    data = re.sub(rb"(?im)^Connection:[^\r\n]*\r\n", b"Connection: keep-alive\r\n", data)
                if request and self.forwarded_for:
                    data = re.sub(rb"(?im)^(Host:[^\r\n]*\r\n)",
                                  rb"\1X-Forwarded-For: " + self.forwarded_for.encode() + rb"\r\n", data)
                dst.sendall(data)
        except OSError:
            pass
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def cut(self, seconds):
        self.refuse_until = time.time() + seconds
        with self.lock:
            live, self.live = self.live, []
        for s in live:
            try:
                s.shutdown(socket.SHUT_RDWR)
                s.close()
            except OSError:
                pass

    def close(self):
        self.listener.close()


class Page:
    """One browser (desktop or phone) and what the page shows."""

    def __init__(self, browser, driver_path, work, phone=False):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        options = webdriver.ChromeOptions()
        options.binary_location = browser
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--hide-scrollbars",
                     "--user-data-dir=" + tempfile.mkdtemp(prefix="profile-", dir=work)):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        if phone:
            options.add_experimental_option("mobileEmulation", {
                "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 3.0, "touch": True},
                "userAgent": "Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 "
                             "(KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36"})
            options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        else:
            options.add_argument("--window-size=1600,846")
        self.driver = webdriver.Chrome(service=Service(driver_path), options=options)
        if not phone:
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                        {"width": 1600, "height": 814 + BAR, "deviceScaleFactor": 1,
                                         "mobile": False})

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def state(self):
        return self.js("const d = document.documentElement.dataset;"
                       "return [d.state, d.consumed, d.waiting || '']")

    def wait_for(self, check, what, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                if check():
                    return True
            except Exception:  # a page in the middle of loading
                pass
            time.sleep(0.02)
        fail("timed out waiting for %s (state %s)" % (what, self.state()))
        return False

    def ready(self, consumed, what):
        return self.wait_for(lambda: self.state()[:2] == ["ready", str(consumed)], what)

    def open_lookup(self):
        """From the start prompt to the lookup's name prompt, as a desktop user goes."""
        self.ready(0, "the first frame")
        self.key(" ")
        self.ready(1, "the menu")
        self.click_cell(50, 16)
        self.ready(2, "the lookup")

    def canvas(self):
        url = self.js("return document.getElementById('frame').toDataURL('image/png')")
        return decode_png(base64.b64decode(url.split(",", 1)[1]))

    def token(self):
        return self.js("return sessionStorage.getItem('ventrask.session')")

    def key(self, text):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(text).perform()

    def click_cell(self, column, row):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        x, y = self.frame_point(column, row)
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(x, y)
        actions.pointer_action.click()
        actions.perform()

    def tap(self, x, y):
        from selenium.webdriver.common.actions import interaction
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        finger = PointerInput(interaction.POINTER_TOUCH, "finger")
        actions = ActionBuilder(self.driver, mouse=finger)
        actions.pointer_action.move_to_location(int(x), int(y))
        actions.pointer_action.pointer_down()
        actions.pointer_action.pointer_up()
        actions.perform()

    def pinch(self, x, y):
        """Two fingers on (x, y) move apart, as a user zooms in; the visual viewport's scale
        and offset once it has settled."""
        def touch(kind, spread):
            points = [] if kind == "touchEnd" else [{"x": max(1, x - spread), "y": y, "id": 0},
                                                    {"x": x + spread, "y": y, "id": 1}]
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        touch("touchStart", 20)
        for step in range(1, 13):
            touch("touchMove", 20 + 5 * step)
            time.sleep(0.02)
        touch("touchEnd", 0)
        last = None
        for _ in range(50):
            now = self.js("return [visualViewport.scale, visualViewport.offsetLeft, visualViewport.offsetTop]")
            if now == last:
                break
            last = now
            time.sleep(0.1)
        return last

    def touch_at(self, x, y, zoom):
        """A tap at the page's client point (x, y) in a zoomed page: the browser takes a touch
        relative to the visual viewport's corner. Where it lands is kept in lastTouch."""
        self.js("window.lastTouch = null; document.addEventListener('pointerdown',"
                " (e) => { window.lastTouch = [e.clientX, e.clientY]; }, {capture: true, once: true})")
        point = [{"x": x - zoom[1], "y": y - zoom[2], "id": 0}]
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def frame_point(self, column, row):
        """The CSS pixel of a cell's centre on the page."""
        x, y = cell_pixel(column, row)
        r = self.js("const r = document.getElementById('frame').getBoundingClientRect();"
                    "return [r.left, r.top, r.width / 1600]")
        return r[0] + (x + 0.5) * r[2], r[1] + (y + 0.5) * r[2]

    def paste(self, text):
        self.js("const dt = new DataTransfer(); dt.setData('text/plain', arguments[0]);"
                "document.getElementById('frame').dispatchEvent(new ClipboardEvent('paste',"
                " {clipboardData: dt, bubbles: true, cancelable: true}));", text)

    def record_shown(self, name, what):
        """The record view found for the name typed (the view shows it in capitals), as the
        text layer holds it: what a user reads, and a screen reader too."""
        text = "return (document.getElementById('text-layer') || {}).textContent || ''"
        self.wait_for(lambda: "Origin: Hungary" in self.js(text) and name in self.js(text),
                      "%s: the record of %s" % (what, name), 10)

    def toast(self):
        return self.js("const t = document.getElementById('toast'); return t.hidden ? '' : t.textContent")

    def quit(self):
        self.driver.quit()


def expected_shot(replay, data, work, script, name):
    path = os.path.join(work, "script-%s.txt" % name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(script)
    subprocess.run([replay, "--dir", data, path], cwd=work, check=True)
    return decode_png(open(os.path.join(work, name), "rb").read())


def same_frame(expected, actual, what):
    count, first = differing(expected, actual, expected[0], expected[1])
    if count:
        fail("%s: %d pixels differ, %s" % (what, count, first))


def found_record(page, replay, data, work, typed, what, scale=None):
    """The lookup's record for the name typed (from the start prompt: Space, the lookup's
    marker, the name, Enter) as the replay draws it, and its name as the text layer shows it."""
    shot = "found.png" + ("" if scale is None else " %s" % scale)
    expected = expected_shot(replay, data, work, "key Space\nclick 50 16\ntype %s\nkey Enter\nshot %s\n"
                             % (typed, shot), "found.png")
    same_frame(expected, page.canvas(), what)
    page.record_shown(typed.upper(), what)


def phone_walk(browser, driver_path, server, replay, data, work):
    """Continue, the lookup, a name typed with a typo in the text entry, corrected, sent."""
    phone = Page(browser, driver_path, work, phone=True)
    try:
        started = time.time()
        phone.driver.get(server.url)
        phone.ready(0, "the phone's first frame")
        layout = phone.js(
            "const c = document.getElementById('frame'), r = c.getBoundingClientRect();"
            "return [innerWidth, document.documentElement.scrollWidth, document.body.scrollWidth,"
            " r.width, c.width, devicePixelRatio, matchMedia('(pointer: coarse)').matches,"
            " document.getElementById('entry').hidden, document.documentElement.dataset.waiting]")
        width, scroll, body_scroll, css_width, canvas_width, ratio, coarse, hidden, waiting = layout
        if width != 390 or scroll > 390 or body_scroll > 390 or css_width > 390:
            fail("the phone's page overflows: %s" % layout)
        if ratio != 3 or not coarse:
            fail("no phone emulation: %s" % layout)
        if abs(canvas_width - css_width * ratio) > css_width * ratio * 0.01:
            fail("the canvas is not at the phone's device pixels: %s" % layout)
        if hidden or waiting != "key":
            fail("no text entry at the start prompt: %s" % layout)
        cont = phone.js("const r = document.getElementById('entry-continue').getBoundingClientRect();"
                        "return [r.left + r.width / 2, r.top + r.height / 2]")
        phone.tap(*cont)
        phone.ready(1, "the menu after Continue")
        # Zoomed in by a pinch of two fingers, a tap on the lookup's marker still lands on its
        # cell, and the page is not laid out again.
        x, y = phone.frame_point(50, 16)
        zoom = phone.pinch(x, y)
        if zoom[0] < 1.5:
            fail("the pinch did not zoom the page: %s" % zoom)
        phone.touch_at(x, y, zoom)
        phone.ready(2, "the lookup's search screen after a tap in the zoomed page")
        landed = phone.js("return window.lastTouch")
        if not landed or abs(landed[0] - x) > 1 or abs(landed[1] - y) > 1:
            fail("the tap in the zoomed page landed at %s, not at the marker (%.1f, %.1f)" % (landed, x, y))
        if phone.js("return document.documentElement.scrollWidth") > 390:
            fail("the zoomed page laid itself out wider")
        phone.driver.execute_cdp_cmd("Emulation.setPageScaleFactor", {"pageScaleFactor": 1})
        phone.wait_for(lambda: not phone.js("return document.getElementById('entry').hidden"),
                       "the text entry at the name prompt")
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
        field = phone.driver.find_element(By.ID, "entry-text")
        field.send_keys("bánkúto")
        field.send_keys(Keys.BACKSPACE)
        field.send_keys("i 1201")
        phone.driver.find_element(By.ID, "entry-send").click()
        n = 2 + len("bánkúti 1201") + 1
        phone.ready(n, "the record after Send")
        elapsed = time.time() - started
        scale = phone.js("return document.documentElement.dataset.scale")
        found_record(phone, replay, data, work, "bánkúti 1201", "the phone's record view", scale)
        # The record waits for a click: the soft keyboard and the bar have made room for it.
        phone.wait_for(lambda: phone.js("return document.getElementById('entry').hidden"),
                       "the text entry gone at the record's wait for a click (waiting %r)"
                       % phone.state()[2], 5)
        after = phone.js("return [document.documentElement.scrollWidth, innerWidth]")
        if after[0] > after[1]:
            fail("the phone's page overflows after the walk: %s" % after)
        http_bytes = ws_bytes = 0
        urls = {}
        for entry in phone.driver.get_log("performance"):
            m = json.loads(entry["message"])["message"]
            if m["method"] == "Network.requestWillBeSent":
                urls[m["params"]["requestId"]] = m["params"]["request"]["url"]
            elif m["method"] == "Network.loadingFinished":
                url = urls.get(m["params"]["requestId"], "")
                # Only the page's own answers (not what Chromium fetches for itself).
                if url.startswith(server.url):
                    http_bytes += int(m["params"].get("encodedDataLength", 0))
            elif m["method"] == "Network.webSocketFrameReceived":
                r = m["params"]["response"]
                payload = r.get("payloadData", "")
                ws_bytes += len(base64.b64decode(payload)) if r.get("opcode") == 2 else len(payload.encode())
        print("phone walk: %.2f s from navigation to the record shown, %d bytes (%d HTTP, %d WebSocket),"
              " scale %s" % (elapsed, http_bytes + ws_bytes, http_bytes, ws_bytes, scale), flush=True)
    finally:
        phone.quit()


def phone_zoom(browser, driver_path, server, replay, data, work):
    """The bar's Zoom on a phone: the frame at a frame pixel a CSS pixel, drawn at the device's
    pixels, in a stage that scrolls and follows the panel that changed last; the page itself
    never overflows; a tap on a marker of the zoomed, scrolled frame lands on its cell."""
    from selenium.webdriver.common.by import By
    phone = Page(browser, driver_path, work, phone=True)

    def centre(element_id):
        return phone.js("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                        "return [r.left + r.width / 2, r.top + r.height / 2]", element_id)

    def measure():
        return phone.js(
            "const c = document.getElementById('frame').getBoundingClientRect();"
            "const s = document.getElementById('stage'), d = document.documentElement;"
            "const bar = Array.from(document.querySelectorAll('#controls button'))"
            "  .filter(b => !b.hidden).map(b => b.getBoundingClientRect().right);"
            "return {width: innerWidth, height: innerHeight, page: [d.scrollWidth, d.scrollHeight,"
            " document.body.scrollWidth, document.body.scrollHeight], bar: Math.max(...bar),"
            " frame: [c.width, c.height], stage: [s.clientWidth, s.clientHeight, s.scrollWidth,"
            " s.scrollHeight, s.scrollLeft, s.scrollTop], scale: d.dataset.scale,"
            " follow: d.dataset.follow || ''}")

    def page_fits(m, what):
        if (max(m["page"][0], m["page"][2], m["bar"]) > m["width"]
                or max(m["page"][1], m["page"][3]) > m["height"]):
            fail("%s: the page overflows: %s" % (what, m))

    try:
        phone.driver.get(server.url)
        phone.ready(0, "the phone's first frame")
        phone.tap(*centre("zoom"))
        # Drawn for the device's pixels (scale 3 at ratio 3, or what the server allows).
        phone.wait_for(lambda: float(measure()["scale"]) >= 2 and measure()["frame"] == [1600, 814],
                       "the zoomed frame drawn larger (%s)" % measure())
        m = measure()
        page_fits(m, "zoomed")
        if m["stage"][2] <= m["stage"][0] or m["stage"][3] <= m["stage"][1]:
            fail("the zoomed stage does not scroll: %s" % m)
        if phone.js("return document.getElementById('zoom').getAttribute('aria-pressed')") != "true":
            fail("Zoom is not shown pressed")
        phone.tap(*centre("entry-continue"))
        phone.ready(1, "the menu, zoomed")
        # The menu's panel opened last: the stage shows its left edge.
        phone.wait_for(lambda: measure()["follow"] != "", "the stage following the menu's panel")
        m = measure()
        x = int(m["follow"].split(",")[0])
        if not m["stage"][4] <= x < m["stage"][4] + m["stage"][0]:
            fail("the stage does not show the panel that opened: %s" % m)
        # The user pans to the lookup's marker, left of the panel, and taps it.
        marker_x, marker_y = cell_pixel(50, 16)
        phone.js("const s = document.getElementById('stage'); s.scrollLeft = arguments[0];"
                 " s.scrollTop = arguments[1];", marker_x - 150, marker_y - 200)
        m = measure()
        if m["stage"][4] != marker_x - 150:
            fail("the stage did not scroll to the marker: %s" % m)
        # A composition begun there leaves the stage where it is, and one given up types nothing.
        cdp_key(phone, "rawKeyDown", "Process", "KeyS", 229)
        phone.driver.execute_cdp_cmd("Input.imeSetComposition", {"text": "s", "selectionStart": 1,
                                                                 "selectionEnd": 1})
        time.sleep(0.2)
        if measure()["stage"][4:] != m["stage"][4:]:
            fail("a composition scrolled the zoomed stage: %s, was %s" % (measure()["stage"], m["stage"]))
        phone.driver.execute_cdp_cmd("Input.imeSetComposition", {"text": "", "selectionStart": 0,
                                                                 "selectionEnd": 0})
        time.sleep(0.2)
        if phone.state()[1] != "1":
            fail("a composition given up typed something: %s" % (phone.state(),))
        phone.tap(*phone.frame_point(50, 16))
        phone.ready(2, "the lookup after a tap in the zoomed, scrolled frame")
        if phone.state()[2] != "key":
            fail("the tap in the zoomed frame chose something else: %s" % (phone.state(),))
        phone.wait_for(lambda: not phone.js("return document.getElementById('entry').hidden"),
                       "the text entry at the name prompt")
        field = phone.driver.find_element(By.ID, "entry-text")
        field.send_keys("\u017eit")
        phone.driver.find_element(By.ID, "entry-send").click()
        phone.ready(6, "the record, zoomed")
        phone.record_shown("\u017dIT", "zoomed")
        page_fits(measure(), "the zoomed record")
        # Fit: the whole frame in the stage's width again, nothing to scroll.
        phone.tap(*centre("zoom"))
        phone.wait_for(lambda: measure()["frame"][0] == 390 and float(measure()["scale"]) < 1,
                       "the frame fitted again (%s)" % measure())
        m = measure()
        page_fits(m, "fitted again")
        if m["stage"][2] > m["stage"][0] or m["stage"][4] != 0:
            fail("the fitted stage still scrolls: %s" % m)
    finally:
        phone.quit()


def desktop_zoom(page):
    """Zoom on a desktop (1600 x 846, ratio 1): the frame at twice its fit, drawn at scale 2,
    the stage scrolled; a mouse click on the about page's marker lands on its cell."""
    page.driver.find_element("id", "new-session").click()
    page.ready(0, "a new session for the zoom")
    page.key(" ")
    page.ready(1, "the menu")
    page.driver.find_element("id", "zoom").click()
    page.wait_for(lambda: page.js("return [document.documentElement.dataset.scale,"
                                  " document.getElementById('frame').getBoundingClientRect().width]")
                  == ["2", 3200], "the frame zoomed to scale 2")
    x, y = cell_pixel(50, 12)
    page.js("document.getElementById('stage').scrollTo(arguments[0], arguments[1])", 2 * x - 700, 2 * y - 300)
    scrolled = page.js("const s = document.getElementById('stage'); return [s.scrollLeft, s.scrollTop]")
    if scrolled != [2 * x - 700, 2 * y - 300]:
        fail("the zoomed stage did not scroll: %s" % scrolled)
    page.click_cell(50, 12)
    page.ready(2, "the about page after a click in the zoomed, scrolled frame")
    sizes = page.js("const d = document.documentElement; return [d.scrollWidth, d.scrollHeight, innerWidth, innerHeight]")
    if sizes[0] > sizes[2] or sizes[1] > sizes[3]:
        fail("the zoomed desktop page overflows: %s" % sizes)
    page.driver.find_element("id", "zoom").click()
    page.wait_for(lambda: page.js("return document.documentElement.dataset.scale") == "1", "the frame fitted again")


def desktop_cases(browser, driver_path, server, replay, data, work):
    from selenium.webdriver.common.by import By
    page = Page(browser, driver_path, work)
    try:
        page.driver.get(server.url)
        page.open_lookup()
        # Paste: typed keys, line breaks and control characters dropped, no Enter.
        page.paste("ž\r\ni\tt\x07")
        page.ready(5, "the pasted keys")
        # A character outside Windows-1252, from the keyboard: the notice, and no key.
        page.key("Ő")
        page.wait_for(lambda: page.toast().startswith("Ő cannot be typed: the database's names"),
                      "the notice for Ő")
        page.key("\ue007")  # Enter
        page.ready(6, "the record of the pasted name")
        found_record(page, replay, data, work, "žit", "the record of a pasted name")
        record = page.canvas()

        # A reload in the middle of the record view: the same record.
        page.driver.refresh()
        page.ready(6, "the record after a reload")
        same_frame(record, page.canvas(), "the record after a reload")
        # Back, then Forward: the same record each time the page is shown.
        page.driver.get(server.url + "healthz")
        page.driver.back()
        page.ready(6, "the record after Back")
        same_frame(record, page.canvas(), "the record after Back")
        page.driver.forward()
        page.driver.back()
        page.ready(6, "the record after Forward and Back")
        same_frame(record, page.canvas(), "the record after Forward and Back")

        # The text entry from its button, on the desktop: accents typed, the notice for the rest.
        page.driver.find_element(By.ID, "open-entry").click()
        field = page.driver.find_element(By.ID, "entry-text")
        field.send_keys("aŐ")
        page.driver.find_element(By.ID, "entry-send").click()
        page.wait_for(lambda: page.toast().startswith("Ő cannot be typed"), "the entry's notice")
        if field.get_attribute("value") != "aŐ":
            fail("the entry lost the text it could not send: %r" % field.get_attribute("value"))
        attributes = [field.get_dom_attribute(a) for a in ("autocomplete", "autocorrect", "autocapitalize",
                                                       "enterkeyhint", "spellcheck")]
        if attributes != ["off", "off", "off", "send", "false"]:
            fail("the entry's attributes: %s" % attributes)
        page.driver.find_element(By.ID, "entry-close").click()

        # The downloads are there during a session.
        page.driver.find_element(By.ID, "open-downloads").click()
        links = page.js("return Array.from(document.querySelectorAll('#downloads a'))"
                        ".map(a => a.getAttribute('href'))")
        if links != ["export/lines.xlsx", "export/lines.csv", "lines", "stats"]:
            fail("the downloads' links: %s" % links)
        page.js("document.querySelector('#downloads .close-panel').click()")
        viewports(page)
        desktop_zoom(page)
        return page
    except Exception:
        page.quit()
        raise


def paste_button(browser, driver_path, server, replay, data, work):
    """The bar's Paste button types the clipboard's text as a paste on the frame does."""
    from urllib.parse import urlsplit
    page = Page(browser, driver_path, work)
    try:
        parts = urlsplit(server.url)
        page.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": "%s://%s" % (parts.scheme, parts.netloc),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        page.driver.get(server.url)
        page.open_lookup()
        page.js("return navigator.clipboard.writeText(arguments[0]).then(() => true)", "ž\r\nit")
        page.js("document.getElementById('paste').click()")
        page.ready(5, "the keys the Paste button typed")
        page.key("\ue007")  # Enter
        page.ready(6, "the record of the name the Paste button typed")
        found_record(page, replay, data, work, "žit", "the record of a name the Paste button typed")
    finally:
        page.quit()


# Keys the page sends, recorded from the start of each document: every key message in order.
RECORD_KEYS = """(() => {
  const send = WebSocket.prototype.send;
  window.sentKeys = [];
  WebSocket.prototype.send = function (message) {
    try {
      const m = JSON.parse(message);
      if (m.type === 'key') window.sentKeys.push(m.key);
    } catch (e) {}
    return send.call(this, message);
  };
})();"""


def cdp_key(page, kind, key, code, vk, text=None):
    event = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk}
    if text is not None:
        event.update(text=text, unmodifiedText=text)
    page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", event)


def dead_key(page, letter, composed, composes):
    """A dead key (the acute accent's key), then the letter: as Chromium gives it on Linux and
    Windows (the second key's text is the composed character), or with the browser composing
    from the dead key on (as on a Mac), where the letter's key belongs to the composition."""
    cdp_key(page, "rawKeyDown", "Dead", "Quote", 222)
    if composes:
        page.driver.execute_cdp_cmd("Input.imeSetComposition", {"text": "\u00b4", "selectionStart": 1,
                                                                "selectionEnd": 1})
    cdp_key(page, "keyUp", "Dead", "Quote", 222)
    code = "Key" + letter.upper()
    if composes:
        cdp_key(page, "rawKeyDown", composed, code, 229)
        page.driver.execute_cdp_cmd("Input.insertText", {"text": composed})
    else:
        cdp_key(page, "keyDown", composed, code, ord(letter.upper()), composed)
    cdp_key(page, "keyUp", letter, code, ord(letter.upper()))


def input_method(page, steps):
    """An input method composing on the frame: its first key (Process), the composition's
    steps, then the last one committed."""
    cdp_key(page, "rawKeyDown", "Process", "KeyS", 229)
    for step in steps:
        page.driver.execute_cdp_cmd("Input.imeSetComposition", {"text": step, "selectionStart": len(step),
                                                                "selectionEnd": len(step)})
    page.driver.execute_cdp_cmd("Input.insertText", {"text": steps[-1]})


def composition(browser, driver_path, server, replay, data, work):
    """Dead keys and an input method on the frame: the whole composed text reaches the
    program, each key once; plain keys are as before; Shift+Tab leaves the frame and a click
    brings the keyboard back to it."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    page = Page(browser, driver_path, work)

    def sent():
        return page.js("const k = window.sentKeys; window.sentKeys = []; return k")

    def expect_sent(keys, what):
        got = sent()
        if got != keys:
            fail("%s: the page sent %s, not %s" % (what, got, keys))

    try:
        page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORD_KEYS})
        page.driver.get(server.url)
        page.open_lookup()
        field = page.js("const k = document.getElementById('keys'), r = k.getBoundingClientRect(),"
                        " f = document.getElementById('frame').getBoundingClientRect();"
                        "return [document.activeElement.id, getComputedStyle(k).opacity, r.width, r.height,"
                        " r.left >= f.left && r.top >= f.top && r.right <= f.right && r.bottom <= f.bottom]")
        if field != ["keys", "0", 1, 1, True]:
            fail("the frame's keyboard field (focus, opacity, size, inside the frame): %s" % field)
        sent()
        # Both forms of a dead key, between plain keys: "bánkúti 1201", then Enter.
        page.key("b")
        dead_key(page, "a", "\u00e1", composes=False)
        page.key("nk")
        dead_key(page, "u", "\u00fa", composes=True)
        page.key("ti 1201" + Keys.ENTER)
        page.ready(2 + 13, "the record of a name typed with dead keys")
        expect_sent(["b", "\u00e1", "n", "k", "\u00fa", "t", "i", "Space", "1", "2", "0", "1", "Enter"],
                    "dead keys")
        found_record(page, replay, data, work, "b\u00e1nk\u00fati 1201",
                     "the record of a name typed with dead keys")
        if page.js("return document.getElementById('keys').value") != "":
            fail("the composition was left in the frame's field")
        # The record's plain keys: Esc, the arrows, each sent once and taken once.
        page.key(Keys.ESCAPE)
        page.ready(16, "Esc at the record")
        page.key(Keys.UP + Keys.DOWN + Keys.LEFT + Keys.RIGHT)
        page.ready(20, "the arrows")
        expect_sent(["Esc", "Up", "Down", "Left", "Right"], "Esc and the arrows")

        # A composition holding a character Windows-1252 lacks goes whole into the text
        # entry, with the notice; nothing is typed.
        input_method(page, ["ka", "\u304b\u306a"])
        page.wait_for(lambda: page.js("return [document.activeElement.id,"
                                      " document.getElementById('entry-text').value]")
                      == ["entry-text", "\u304b\u306a"], "the composition in the text entry")
        page.wait_for(lambda: page.toast().startswith("\u304b cannot be typed"), "the notice for \u304b")
        expect_sent([], "an untypable composition")
        page.js("document.getElementById('entry-text').value = ''")
        page.driver.find_element(By.ID, "entry-close").click()

        # An input method started on the frame, from its first keystroke: "\u0161i" in one
        # composition, then plain keys: the record of \u0160IROK\u00c1.
        page.driver.find_element(By.ID, "new-session").click()
        page.open_lookup()
        sent()
        input_method(page, ["s", "\u0161", "\u0161i"])
        page.key("rok")
        input_method(page, ["a", "\u00e1"])
        page.key(Keys.ENTER)
        page.ready(2 + 7, "the record of a name typed with an input method")
        expect_sent(["\u0161", "i", "r", "o", "k", "\u00e1", "Enter"], "an input method")
        found_record(page, replay, data, work, "\u0161irok\u00e1",
                     "the record of a name typed with an input method")

        # Shift+Tab leaves the frame for the controls; a click on the frame brings the keys back.
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(page.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        if page.js("return document.activeElement.id") == "keys":
            fail("Shift+Tab did not leave the frame")
        page.click_cell(1, 60)
        page.wait_for(lambda: page.js("return document.activeElement.id") == "keys",
                      "the keyboard back on the frame after a click")
        expect_sent([], "Shift+Tab and a click")
        # "/" at the start prompt ends the program, sent once.
        page.driver.find_element(By.ID, "new-session").click()
        page.ready(0, "the start prompt")
        sent()
        page.key("/")
        page.wait_for(lambda: page.state()[0] == "ended", "the end after /")
        expect_sent(["/"], "/")
    finally:
        page.quit()


def refused_clipboard(browser, driver_path, server, replay, data, work):
    """With the clipboard's reading refused, the Paste button says so in plain words and
    types nothing; Ctrl+V on the frame needs no permission and types the clipboard's text."""
    from urllib.parse import urlsplit
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    page = Page(browser, driver_path, work)
    try:
        parts = urlsplit(server.url)
        origin = "%s://%s" % (parts.scheme, parts.netloc)
        for name, setting in (("clipboard-read", "denied"), ("clipboard-write", "granted")):
            page.driver.execute_cdp_cmd("Browser.setPermission", {
                "origin": origin, "permission": {"name": name}, "setting": setting})
        page.driver.get(server.url)
        page.open_lookup()
        refusal = page.js("return navigator.clipboard.readText().then(() => 'read', e => e.name)")
        if refusal != "NotAllowedError":
            fail("the clipboard's reading was not refused: %r" % refusal)
        page.js("return navigator.clipboard.writeText(arguments[0]).then(() => true)", "\u017eit")
        page.driver.find_element("id", "paste").click()
        page.wait_for(lambda: "refused to let this page read the clipboard" in page.toast(),
                      "the words for a refused clipboard")
        said = page.toast()
        if "Ctrl+V" not in said:
            fail("the refusal does not say what to do instead: %r" % said)
        time.sleep(0.3)
        if page.state()[1] != "2":
            fail("a refused Paste typed something: %s" % page.state())
        ActionChains(page.driver).key_down(Keys.CONTROL).send_keys("v").key_up(Keys.CONTROL).perform()
        page.ready(5, "the keys Ctrl+V typed")
        page.key(Keys.ENTER)
        page.ready(6, "the record of the name Ctrl+V typed")
        found_record(page, replay, data, work, "\u017eit", "the record of a name Ctrl+V typed")
    finally:
        page.quit()


def viewports(page):
    """At any viewport from 320 x 480 up, portrait or landscape, nothing overflows: the frame
    fits, every control of the bar is inside the page, and the server is told the room."""
    for width, height, ratio in ((320, 480, 2), (480, 320, 2), (390, 844, 3), (844, 390, 3),
                                 (768, 1024, 2), (1280, 720, 1), (2560, 1440, 2)):
        page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": ratio,
                                     "mobile": width < 800})
        def measure():
            return page.js(
                "const c = document.getElementById('frame').getBoundingClientRect();"
                "const d = document.documentElement;"
                "const bar = Array.from(document.querySelectorAll('#controls button'))"
                "  .filter(b => !b.hidden).map(b => b.getBoundingClientRect().right);"
                "return [innerWidth, innerHeight, d.scrollWidth, d.scrollHeight, c.left, c.top,"
                " c.right, c.bottom, Math.max(...bar)]")

        def fits():
            w, h, sw, sh, left, top, right, bottom, bar = measure()
            return (w == width and h == height and sw <= w and sh <= h and left >= 0 and top >= 0
                    and right <= w + 0.5 and bottom <= h + 0.5 and bar <= w)

        # Given a moment for the resize to be laid out.
        deadline = time.time() + 5
        while time.time() < deadline and not fits():
            time.sleep(0.05)
        if not fits():
            fail("at %d x %d something overflows: %s" % (width, height, measure()))
        w, h = width, height
        scale = min(w * ratio / 1600, (h - BAR) * ratio / 814)
        expected = min(3, int(scale * 100 + 1e-9) / 100)
        page.wait_for(lambda: abs(float(page.js("return document.documentElement.dataset.scale"))
                                  - expected) < 0.011, "scale %.2f at %d x %d" % (expected, width, height))
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                {"width": 1600, "height": 814 + BAR, "deviceScaleFactor": 1, "mobile": False})


def cut_connection(browser, driver_path, server, work):
    """A proxy cuts the connection for 3 s: the page tries again and goes on."""
    proxy = Proxy(server.port)
    page = Page(browser, driver_path, work)
    try:
        page.driver.get(proxy.url)
        page.ready(0, "the first frame through the proxy")
        page.key(" ")
        page.ready(1, "the menu through the proxy")
        proxy.cut(3)
        page.wait_for(lambda: page.state()[0] == "retrying", "the page trying again", 10)
        said = page.js("return document.getElementById('link-state').textContent")
        if "trying again" not in said:
            fail("the page does not say that it tries again: %r" % said)
        page.ready(1, "the menu again after the cut", )
        page.click_cell(50, 12)
        page.ready(2, "the about page after the cut")
    finally:
        page.quit()
        proxy.close()


def tokens(page, browser, driver_path, server, work):
    """A made-up token gets a new session; a second tab with the token takes it over."""
    page.driver.get(server.url + "healthz")
    page.js("sessionStorage.setItem('ventrask.session', arguments[0])", "f" * 32)
    page.driver.get(server.url)
    page.wait_for(lambda: page.state()[1] == "0" and "earlier session had ended" in
                  page.js("return document.getElementById('notice-text').textContent"),
                  "the new-session notice for a made-up token")
    page.wait_for(lambda: not page.js("return document.getElementById('notice').hidden"),
                  "the notice shown")
    token = page.token()
    if not token or token == "f" * 32:
        fail("a made-up token was kept: %r" % token)
    page.js("document.getElementById('restart').click()")
    page.ready(0, "the fresh session")
    page.key(" ")
    page.ready(1, "the fresh session's menu")

    # A second tab with the same token (a duplicated tab copies sessionStorage).
    first = page.driver.current_window_handle
    page.driver.switch_to.new_window("tab")
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                {"width": 1600, "height": 814 + BAR, "deviceScaleFactor": 1, "mobile": False})
    page.driver.get(server.url + "healthz")
    page.js("sessionStorage.setItem('ventrask.session', arguments[0])", token)
    page.driver.get(server.url)
    page.ready(1, "the session in the second tab")
    page.driver.switch_to.window(first)
    page.wait_for(lambda: page.state()[0] == "moved", "the first tab told that the session moved")
    text = page.js("return document.getElementById('notice-text').textContent")
    if "moved to another tab" not in text:
        fail("the moved notice: %r" % text)
    # New session in the second tab: the session it held ends at once, not after its
    # resume time.
    second = [h for h in page.driver.window_handles if h != first][0]
    page.driver.switch_to.window(second)
    closed = server.text().count("ended: the connection closed")
    page.js("document.getElementById('new-session').click()")
    page.ready(0, "the new session in the second tab")
    page.wait_for(lambda: server.text().count("ended: the connection closed") > closed,
                  "the left session's end", 10)
    page.driver.close()
    page.driver.switch_to.window(first)


def resume_memory(browser, driver_path, binary, data, work):
    """A detached session whose resume time passes ends, and its memory comes back."""
    server = Server(binary, data, work, "--resume-timeout", "2")
    page = Page(browser, driver_path, work)
    try:
        # A first session warms the process (fonts, the data's index); then the baseline.
        page.driver.get(server.url)
        page.ready(0, "the warm-up session")
        page.key("/")
        page.wait_for(lambda: page.state()[0] == "ended", "the warm-up's end")
        time.sleep(0.5)
        baseline = server.rss_kib()
        page.js("document.getElementById('restart').click()")
        page.open_lookup()
        page.key("žit\ue007")
        page.ready(6, "the record")
        page.driver.get("about:blank")
        page.wait_for(lambda: "ended: detached, and not resumed in time" in server.text(),
                      "the resume time to pass", 20)
        for line in ("detached: kept 2 s",):
            if line not in server.text():
                fail("no log line %r" % line)
        limit = baseline * 1.10 + 2048
        deadline = time.time() + 10
        while time.time() < deadline and server.rss_kib() > limit:
            time.sleep(0.2)
        rss = server.rss_kib()
        print("resume timeout: %d KiB resident before the session, %d KiB after it expired" % (baseline, rss),
              flush=True)
        if rss > limit:
            fail("the memory did not come back: %d KiB, %d before" % (rss, baseline))
    finally:
        page.quit()
        server.stop()


def no_upgrade(browser, driver_path, server, work):
    """A proxy that drops the upgrade: the page says what is wrong and whom to ask."""
    proxy = Proxy(server.port, drop_upgrade=True)
    page = Page(browser, driver_path, work)
    try:
        page.driver.get(proxy.url)
        page.wait_for(lambda: page.state()[0] == "no-websocket", "the proxy notice")
        text = page.js("return document.getElementById('notice-text').textContent")
        if "proxy" not in text or "administrator" not in text:
            fail("the proxy notice: %r" % text)
    finally:
        page.quit()
        proxy.close()


def refused_tokens(browser, driver_path, binary, data, work):
    """An address past its unknown tokens (its upgrades with a token get 429): the page says
    that, not that a proxy drops WebSocket, waits the server's Retry-After and connects again
    with its token (made up here, so a new session starts then)."""
    server = Server(binary, data, work, "--trusted-proxy", "127.0.0.1", "--resume-timeout", "0")
    client = "203.0.113.9"
    proxy = Proxy(server.port, forwarded_for=client)
    page = Page(browser, driver_path, work)

    def upgrade(token):
        s = socket.create_connection(("127.0.0.1", server.port), timeout=5)
        try:
            s.sendall(("GET /session?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n"
                       "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                       "X-Forwarded-For: %s\r\n\r\n" % (token, server.port, client)).encode())
            return int(s.recv(4096).split()[1])
        finally:
            s.close()

    try:
        statuses = [upgrade("%032x" % n) for n in range(11)]
        if statuses[-1] != 429:
            fail("refused tokens: the made-up tokens got %s" % statuses)
        page.driver.get(proxy.url + "healthz")
        page.js("sessionStorage.setItem('ventrask.session', arguments[0])", "e" * 32)
        page.driver.get(proxy.url)
        words = lambda: page.js("return document.getElementById('link-state').textContent")
        page.wait_for(lambda: page.state()[0] == "token-refused" and "Too many attempts" in words(),
                      "the words for a refused token", 10)
        if "proxy" in words() or not page.js("return document.getElementById('notice').hidden"):
            fail("refused tokens: the page said %r" % words())
        if page.token() != "e" * 32:
            fail("refused tokens: the token was not kept while waiting: %r" % page.token())
        # The bucket takes one more token within Retry-After (10 s): the page's own try then.
        page.ready(0, "the session after the wait")
        if page.token() == "e" * 32:
            fail("refused tokens: the made-up token was kept")
    finally:
        page.quit()
        proxy.close()
        server.stop()


def fixture(sample, work):
    data = os.path.join(work, "data")
    os.mkdir(data)
    shutil.copy(os.path.join(sample, "glu.txt"), data)
    with open(os.path.join(sample, "kincs.csv"), "rb") as f:
        records = f.read().split(b"\r\n")[:-1]
    # In place of the last records, not after them: the program reads the file's first 8479
    # records and no more, so a name past them could never be found.
    records[-len(ACCENTED):] = [(name + ",Hungary,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0").encode("cp1252")
                                for name in ACCENTED]
    lines = b"\r\n".join(records) + b"\r\n"
    with open(os.path.join(data, "kincs.csv"), "wb") as f:
        f.write(lines)
    return data


def main():
    binary, replay, sample = (os.path.abspath(a) for a in sys.argv[1:4])
    found = find_browser()
    if not found:
        print("browser devices test skipped: no Chromium and chromedriver in /usr/bin")
        return SKIP
    browser, driver_path = found
    work = tempfile.mkdtemp(prefix="ventrask-devices-")
    server = None
    try:
        data = fixture(sample, work)
        server = Server(binary, data, work, "--max-sessions", "8", "--resume-timeout", "60")
        phone_walk(browser, driver_path, server, replay, data, work)
        phone_zoom(browser, driver_path, server, replay, data, work)
        page = desktop_cases(browser, driver_path, server, replay, data, work)
        try:
            tokens(page, browser, driver_path, server, work)
        finally:
            page.quit()
        paste_button(browser, driver_path, server, replay, data, work)
        composition(browser, driver_path, server, replay, data, work)
        refused_clipboard(browser, driver_path, server, replay, data, work)
        cut_connection(browser, driver_path, server, work)
        no_upgrade(browser, driver_path, server, work)
        refused_tokens(browser, driver_path, binary, data, work)
        resume_memory(browser, driver_path, binary, data, work)
        log = server.text()
        for line in ("detached: kept 60 s", "resumed by", "taken over by"):
            if line not in log:
                fail("no log line %r" % line)
    finally:
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("browser devices test: %d failures" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
