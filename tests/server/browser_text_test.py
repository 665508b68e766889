#!/usr/bin/python3
"""The page's text layer (wire version 3) in headless Chromium, over a copy of the sample
whose line STUVOZAT 6052 is named "STUÁŠŒ 6052" in Windows-1252: clicks and keys through
the layer still reach the program; a lookup of "stuá" opens that record, whose texts the
layer holds in Unicode (the typed STUÁ too) and find in page finds; a drag over a text selects
it (and is no click), Ctrl+C puts it on the clipboard, the accessibility tree and the polite
announcement hold the record's texts, the title names the line, and each span lies on the
letters drawn for it. A lookup of "stu" lists the line in console cells, which show '?' for
Š and Œ while the layer holds the name as written; from there the record view's name is
selected and copied whole, accents included. Code page 437's box characters and
Windows-1252's letters map to the right Unicode. A new session walks the tour through a
list's pages, whose spans are kept and rewritten page to page; a reload then builds the
layer afresh from the whole screen, and it holds the very texts, in the same order and
places.

    browser_text_test.py SERVER DATA_DIR      (exit 77: no Chromium here)
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_support import (BAR, SKIP, find_browser, start_chromium, start_server,  # noqa: E402
                             stop_all, walk_steps)

TOUR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tours", "tour.txt")
# The tour's inputs up to the tenth next page of the allele search's longest list.
TOUR_INPUTS = 45

NAME = "STU\u00c1\u0160\u0152 6052"


def cell(column, row):
    return 8 * (column - 1) + 4, 22 + 12 * (row - 1) + 6


def span_box(driver, text):
    """The page box [left, top, width, height] of the text layer's span holding text alone."""
    return driver.execute_script(
        "for (const s of document.querySelectorAll('#text-layer span')) {"
        "  if (s.textContent.trim() === arguments[0]) { const r = s.getBoundingClientRect();"
        "    return [r.left, r.top, r.width, r.height]; } } return null", text)


def drag_over(driver, box):
    """Presses just inside the box's left edge and drags past its right one."""
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    left, top, width, height = box
    actions = ActionBuilder(driver)
    y = int(top + height / 2)
    actions.pointer_action.move_to_location(int(left) + 1, y)
    actions.pointer_action.pointer_down()
    for x in range(int(left) + 4, int(left + width) + 3, 4):
        actions.pointer_action.move_to_location(x, y)
    actions.pointer_action.pointer_up()
    actions.perform()


INK = {"blue": "R < 120 && G < 120 && B > 150", "red": "R > 150 && G < 120 && B < 120",
       "black": "R < 100 && G < 100 && B < 100"}


def span_and_ink(driver, text, ink):
    """[left, top, right, bottom] of the span holding text, and of the canvas pixels of the
    ink's colour around it (in page pixels), or None."""
    return driver.execute_script("""
        const text = arguments[0];
        const span = [...document.querySelectorAll('#text-layer span')]
          .find((s) => s.textContent.trim() === text);
        if (!span) return null;
        const c = document.getElementById('frame');
        const cr = c.getBoundingClientRect(), r = span.getBoundingClientRect();
        const k = c.width / cr.width;
        const x0 = Math.floor((r.left - cr.left - 6) * k), y0 = Math.floor((r.top - cr.top - 4) * k);
        const w = Math.ceil((r.width + 12) * k), h = Math.ceil((r.height + 8) * k);
        const d = c.getContext('2d').getImageData(x0, y0, w, h).data;
        let l = Infinity, t = Infinity, rt = -Infinity, b = -Infinity;
        for (let y = 0; y < h; y += 1) for (let x = 0; x < w; x += 1) {
          const i = 4 * (y * w + x), R = d[i], G = d[i + 1], B = d[i + 2];
          if (INK_TEST) {
            l = Math.min(l, x); t = Math.min(t, y); rt = Math.max(rt, x + 1); b = Math.max(b, y + 1);
          }
        }
        if (l === Infinity) return null;
        const px = (v, o) => o + v / k;
        return [[r.left, r.top, r.right, r.bottom],
                [px(x0 + l, cr.left), px(y0 + t, cr.top), px(x0 + rt, cr.left), px(y0 + b, cr.top)]];
    """.replace("INK_TEST", INK[ink]), text)


def layer_spans(driver):
    """Each span of the text layer in order: its text, and its box's left, top and width."""
    return driver.execute_script(
        "return [...document.querySelectorAll('#text-layer span')].map((s) => {"
        "  const r = s.getBoundingClientRect(); return [s.textContent, r.left, r.top, r.width]; })")


def same_layers(kept, fresh):
    """What differs between a layer kept across updates and one built afresh, or None. A
    span's end may lie a pixel apart: the kept span's stretch is not written again while
    its end stays that close to the drawn text's."""
    if [s[0] for s in kept] != [s[0] for s in fresh]:
        texts = [s[0] for s in kept], [s[0] for s in fresh]
        at = next((i for i, (a, b) in enumerate(zip(*texts)) if a != b), min(map(len, texts)))
        return "texts differ from span %d: %r against %r" % (at, texts[0][at:at + 3], texts[1][at:at + 3])
    for a, b in zip(kept, fresh):
        if abs(a[1] - b[1]) > 0.5 or abs(a[2] - b[2]) > 0.5 or abs(a[3] - b[3]) > 1.5:
            return "the span of %r lies at %s, afresh at %s" % (a[0], a[1:], b[1:])
    return None


def tour_layer(browser, driver_path, profile, url, problems):
    """A new page walks the tour through a list's pages, whose spans are kept and rewritten
    page to page; a reload then builds the layer afresh from the whole screen."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.keys import Keys
    driver = start_chromium(browser, driver_path, profile, "--window-size=1600,%d" % (814 + BAR),
                            metrics=(1600, 814 + BAR, 1))
    try:
        driver.get(url)

        def wait_ready(n, what):
            deadline = time.time() + 30
            while time.time() < deadline:
                got = driver.execute_script(
                    "const d = document.documentElement.dataset; return [d.state, d.consumed]")
                if got == ["ready", str(n)]:
                    return True
                time.sleep(0.02)
            problems.append("timed out waiting for %s (state %s)" % (what, got))
            return False

        if not wait_ready(0, "the tour's first frame"):
            return
        names = {" ": " ", "Space": " ", "Enter": Keys.ENTER, "Esc": Keys.ESCAPE,
                 "Backspace": Keys.BACKSPACE, "Tab": Keys.TAB}
        steps = [s for s in walk_steps(TOUR) if s[0] != "shot"][:TOUR_INPUTS]
        for i, (kind, value) in enumerate(steps):
            if kind == "key":
                ActionChains(driver).send_keys(names.get(value, value)).perform()
            else:
                actions = ActionBuilder(driver)
                actions.pointer_action.move_to_location(value[0], value[1] + BAR)
                actions.pointer_action.click()
                actions.perform()
            if not wait_ready(i + 1, "tour input %d" % (i + 1)):
                return
        kept = layer_spans(driver)
        if len(kept) < 300:
            problems.append("the tour's list page has only %d spans" % len(kept))
        driver.refresh()
        if not wait_ready(len(steps), "the list page after a reload"):
            return
        differs = same_layers(kept, layer_spans(driver))
        if differs:
            problems.append("after a list's pages, the layer is not what a fresh one holds: " + differs)
    finally:
        driver.quit()


def main():
    server, sample = (os.path.abspath(a) for a in sys.argv[1:3])
    found = find_browser()
    if not found:
        print("browser text test skipped: no Chromium and chromedriver in /usr/bin")
        return SKIP
    browser, driver_path = found
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.keys import Keys

    work = tempfile.mkdtemp(prefix="ventrask-text-")
    proc = None
    driver = None
    problems = []
    try:
        data = os.path.join(work, "data")
        shutil.copytree(sample, data)
        kincs = os.path.join(data, "kincs.csv")
        raw = open(kincs, "rb").read()
        if b"\nSTUVOZAT 6052," not in raw:
            raise RuntimeError("the sample no longer has STUVOZAT 6052")
        open(kincs, "wb").write(raw.replace(b"\nSTUVOZAT 6052,", b"\nSTU\xc1\x8a\x8c 6052,"))

        proc, url = start_server(server, data, os.path.join(work, "server.log"))
        driver = start_chromium(browser, driver_path, os.path.join(work, "profile"),
                                "--window-size=1600,%d" % (814 + BAR), metrics=(1600, 814 + BAR, 1))
        driver.get(url)

        def state():
            return driver.execute_script(
                "const d = document.documentElement.dataset; return [d.state, d.consumed]")

        def wait_ready(n, what):
            deadline = time.time() + 30
            while time.time() < deadline:
                if state() == ["ready", str(n)]:
                    return True
                time.sleep(0.02)
            problems.append("timed out waiting for %s (state %s)" % (what, state()))
            return False

        def click(column, row):
            x, y = cell(column, row)
            actions = ActionBuilder(driver)
            actions.pointer_action.move_to_location(x, y + BAR)
            actions.pointer_action.click()
            actions.perform()

        def look_up(name, consumed, what):
            """Types name and Enter, the first key being input number consumed."""
            for i, ch in enumerate(name):
                ActionChains(driver).send_keys(ch).perform()
                wait_ready(consumed + i, "typing")
            ActionChains(driver).send_keys(Keys.ENTER).perform()
            wait_ready(consumed + len(name), what)

        def layer_text():
            return driver.execute_script("return document.getElementById('text-layer').textContent")

        conversions = driver.execute_script(
            "const t = window.VentraskTextLayer;"
            "return [t.cp1252([0xc1, 0x8a, 0x8c, 0x80, 0x41]), t.cp437([201, 205, 187, 186, 200, 188, 196, 130])]")
        if conversions != ["\u00c1\u0160\u0152\u20acA", "\u2554\u2550\u2557\u2551\u255a\u255d\u2500\u00e9"]:
            problems.append("code page conversions: %s" % conversions)

        wait_ready(0, "the first frame")
        if driver.execute_script("return document.title") != "Ventrask":
            problems.append("title at the start: %r" % driver.execute_script("return document.title"))
        ActionChains(driver).send_keys(" ").perform()
        wait_ready(1, "the menu")
        click(50, 16)  # the accession lookup, through the text layer
        wait_ready(2, "the lookup (a click through the text layer)")
        # One line begins with STUÁ: its record view comes at once.
        look_up("stu\u00e1", 3, "the record view")
        text = layer_text()
        for want in ("STU\u00c1", "Origin: Australia", "GLU-B1: f 13+16"):
            if want not in text:
                problems.append("the record view's text layer lacks %r: %r" % (want, text[:400]))
        found = driver.execute_script(
            "window.getSelection().removeAllRanges(); return window.find('13+16')")
        if not found:
            problems.append("find in page does not find the allele's subunits 13+16")
        driver.execute_script("window.getSelection().removeAllRanges()")
        # The record view names the line in the title, though no caption shows it.
        title = driver.execute_script("return document.title")
        if title != "Ventrask \u2013 " + NAME:
            problems.append("the record view's title: %r" % title)
        announced = driver.execute_script("return document.getElementById('announce').textContent")
        if "Origin: Australia" not in announced:
            problems.append("the announcement lacks the record's origin: %r" % announced[:300])

        # A drag over the origin selects it and is no click.
        box = span_box(driver, "Australia")
        if not box:
            problems.append("no span holds 'Australia' alone")
        else:
            drag_over(driver, box)
            selected = driver.execute_script("return window.getSelection().toString()")
            if selected.strip() != "Australia":
                problems.append("the drag selected %r" % selected)
            time.sleep(0.3)
            if state() != ["ready", "7"]:
                problems.append("the drag was taken as input: %s" % state())
            driver.execute_cdp_cmd("Browser.grantPermissions", {
                "origin": url.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
            ActionChains(driver).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
            copied = driver.execute_async_script(
                "const done = arguments[0]; navigator.clipboard.readText().then(done, (e) => done('! ' + e))")
            if copied.strip() != "Australia":
                problems.append("the clipboard holds %r" % copied)

        tree = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})
        names = " ".join(str(n.get("name", {}).get("value", "")) for n in tree.get("nodes", []))
        if "Origin: Australia" not in names:
            problems.append("the accessibility tree lacks the record's origin")

        # Each span lies on the text it stands for: the drawn letters fill its box.
        for text, ink in (("Australia", "blue"), ("Origin:", "black"), ("13+16", "red")):
            got = span_and_ink(driver, text, ink)
            if not got:
                problems.append("no span and ink for %r" % text)
                continue
            span, drawn = got
            off = [drawn[0] - span[0], drawn[1] - span[1], drawn[2] - span[2], drawn[3] - span[3]]
            # Left and right edges within 3 pixels; the letters within the box's height.
            if abs(off[0]) > 3 or abs(off[2]) > 3 or off[1] < -1 or off[3] > 1:
                problems.append("the span of %r is not on its text: span %s, letters %s"
                                % (text, span, drawn))

        # A lookup with several hits: the hit list's console cells show '?' for the letters
        # code page 437 lacks, but the text layer holds the name as written.
        click(141, 23)  # New search
        wait_ready(8, "a new search")
        look_up("stu", 9, "the hit list")
        spans = driver.execute_script(
            "return [...document.querySelectorAll('#text-layer span')].map((s) => s.textContent)")
        if NAME not in spans:
            problems.append("the hit list's text layer lacks %r: %r" % (NAME, [s for s in spans if "STU" in s]))
        click(75, 22)  # that entry
        wait_ready(13, "the record view from the hit list")
        title = driver.execute_script("return document.title")
        if title != "Ventrask \u2013 " + NAME:
            problems.append("the record view's title after the hit list: %r" % title)
        # Select the record view's name with a drag and copy it.
        box = span_box(driver, NAME)
        if not box:
            problems.append("no span holds the record view's name")
        else:
            drag_over(driver, box)
            selected = driver.execute_script("return window.getSelection().toString()")
            if selected.strip() != NAME:
                problems.append("the drag over the name selected %r" % selected)
            ActionChains(driver).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
            copied = driver.execute_async_script(
                "const done = arguments[0]; navigator.clipboard.readText().then(done, (e) => done('! ' + e))")
            if copied.strip() != NAME:
                problems.append("the clipboard holds %r, not the line's name" % copied)
        tree = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})
        names = " ".join(str(n.get("name", {}).get("value", "")) for n in tree.get("nodes", []))
        for want in (NAME, "Origin: Australia", "13+16"):
            if want not in names:
                problems.append("the accessibility tree lacks %r" % want)

        driver.quit()
        driver = None
        tour_layer(browser, driver_path, os.path.join(work, "profile-tour"), url, problems)

        for p in problems:
            print("browser text test: " + p)
        print("browser text test: %d problems" % len(problems))
        return 1 if problems else 0
    finally:
        stop_all(driver, proc, work)


if __name__ == "__main__":
    sys.exit(main())
