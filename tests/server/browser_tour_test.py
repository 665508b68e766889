#!/usr/bin/python3
"""The page composing the frame itself (wire version 3) in headless Chromium: it walks the
tour at device pixel ratios 1, 1.5, 2 and 3, and at every EVERY-th input (and at the end) the
canvas must hold exactly the replay's shot of the same walk at that scale (compared by a
the page itself: the shot decoded by the browser, pixel by pixel against getImageData). The same walk in
version 2 (the page's address says wire=2) at ratios 1 and 2 must still be equal too. After
every input in version 3 the frame the page composed from what changed must equal the frame it
composes whole from what it holds. The page's own time per update (data-update-ms, performance.now(): reading the update, composing
the canvas and the text layer; data-compose-ms without the text layer) is printed as a figure.

    browser_tour_test.py SERVER REPLAY DATA_DIR TOUR [EVERY [INPUTS]]   (exit 77: no Chromium)

INPUTS walks only the tour's first so many inputs (make test walks 90 of its 177, which
visit every kind of screen: six walks of the whole tour take too long on two busy cores).
"""
import base64
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_support import (BAR, SKIP, emulate, find_browser, start_chromium,  # noqa: E402
                             start_server, stop_all, walk_steps)

RUNS = [(3, 1.0), (3, 1.5), (3, 2.0), (3, 3.0), (2, 1.0), (2, 2.0)]

# After every input in version 3: the frame composed from what changed must be the frame
# composed whole from what the page holds (the damage left nothing out).
WHOLE_COMPARE = """
const c = window.VentraskCompositor.Compositor.last;
const whole = c.composedWhole();
if (!whole) return ['no frame'];
let count = 0, first = null;
for (let i = 0; i < whole.length; i += 1) {
  if (whole[i] !== c.px[i]) {
    count += 1;
    if (first === null) first = [i % c.width, Math.floor(i / c.width)];
  }
}
return ['pixels', count, first];
"""


CANVAS_COMPARE = """
const [png, done] = [arguments[0], arguments[arguments.length - 1]];
const bytes = Uint8Array.from(atob(png), (ch) => ch.charCodeAt(0));
createImageBitmap(new Blob([bytes], { type: 'image/png' }),
  { colorSpaceConversion: 'none', premultiplyAlpha: 'none' }).then((bitmap) => {
  const c = document.getElementById('frame');
  const o = new OffscreenCanvas(bitmap.width, bitmap.height);
  const octx = o.getContext('2d');
  octx.drawImage(bitmap, 0, 0);
  if (bitmap.width !== c.width || bitmap.height !== c.height) {
    done(['size', c.width, c.height, bitmap.width, bitmap.height]);
    return;
  }
  const want = octx.getImageData(0, 0, o.width, o.height).data;
  const got = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let count = 0, first = null;
  for (let i = 0; i < want.length; i += 4) {
    if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) {
      count += 1;
      if (first === null) first = [(i / 4) % c.width, Math.floor(i / 4 / c.width),
        [got[i], got[i + 1], got[i + 2]], [want[i], want[i + 1], want[i + 2]]];
    }
  }
  done(['pixels', count, first]);
}).catch((e) => done(['error', String(e)]));
"""


def main():
    server, replay, data, tour = (os.path.abspath(a) for a in sys.argv[1:5])
    every = int(sys.argv[5]) if len(sys.argv) > 5 else 8
    limit = int(sys.argv[6]) if len(sys.argv) > 6 else None
    found = find_browser()
    if not found:
        print("browser tour test skipped: no Chromium and chromedriver in /usr/bin")
        return SKIP
    browser, driver_path = found
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.keys import Keys

    steps = [s for s in walk_steps(tour) if s[0] != "shot"]
    if limit is not None:
        # The walk then ends with one more input that is not made.
        steps = steps[:limit + 1]
    # The inputs after which the canvas is compared: every EVERY-th, and the last but one
    # (the last ends the program).
    checked = sorted(set(range(0, len(steps) - 1, every)) | {len(steps) - 2})
    work = tempfile.mkdtemp(prefix="ventrask-tour-")
    proc = None
    driver = None
    problems = []
    try:
        scales = sorted({s for _, s in RUNS})
        shots = {}
        script = os.path.join(work, "tour.txt")
        with open(script, "w") as f:
            def shot(n):
                for s in scales:
                    f.write("shot t%03d-%s.png %s\n" % (n, s, s))
            for i, (kind, value) in enumerate(steps):
                if kind == "key":
                    f.write("key %s\n" % value)
                else:
                    x, y, button = value
                    f.write("%s %d %d\n" % ("click" if button == "left" else "rclick",
                                            (x - 4) // 8 + 1, (y - 22 - 6) // 12 + 1))
                if i in checked:
                    shot(i)
        subprocess.run([replay, "--dir", data, script], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        for i in checked:
            for s in scales:
                with open(os.path.join(work, "t%03d-%s.png" % (i, s)), "rb") as f:
                    shots[(i, s)] = base64.b64encode(f.read()).decode("ascii")

        proc, url = start_server(server, data, os.path.join(work, "server.log"),
                                 "--max-sessions", str(len(RUNS) + 1))
        driver = start_chromium(browser, driver_path, os.path.join(work, "profile"),
                                "--window-size=1600,%d" % (814 + BAR))
        driver.set_script_timeout(60)
        names = {" ": " ", "Space": " ", "Enter": Keys.ENTER, "Esc": Keys.ESCAPE,
                 "Backspace": Keys.BACKSPACE, "Tab": Keys.TAB}

        def state():
            return driver.execute_script(
                "const d = document.documentElement.dataset; return [d.state, d.consumed, d.scale]")

        def wait_for(check, what, seconds=30):
            deadline = time.time() + seconds
            while time.time() < deadline:
                if check():
                    return True
                time.sleep(0.01)
            problems.append("timed out waiting for %s (state %s)" % (what, state()))
            return False

        for version, ratio in RUNS:
            run = "version %d at ratio %s" % (version, ratio)
            emulate(driver, 1600, 814 + BAR, ratio)
            # Each walk is a session of its own, not the last one resumed.
            driver.execute_script("sessionStorage.clear()")
            driver.get(url + ("?wire=2" if version == 2 else ""))
            scale = "%g" % ratio
            if not wait_for(lambda: state() == ["ready", "0", scale], run + ": the first frame"):
                continue
            times = []
            composing = []
            failed = 0
            for i, (kind, value) in enumerate(steps[:-1]):
                if kind == "key":
                    ActionChains(driver).send_keys(names.get(value, value)).perform()
                else:
                    x, y, button = value
                    actions = ActionBuilder(driver)
                    actions.pointer_action.move_to_location(x, y + BAR)
                    if button == "left":
                        actions.pointer_action.click()
                    else:
                        actions.pointer_action.context_click()
                    actions.perform()
                n = str(i + 1)
                if not wait_for(lambda: state()[:2] == ["ready", n], "%s: input %s" % (run, n)):
                    break
                if version == 3:
                    ms = driver.execute_script(
                        "const d = document.documentElement.dataset; return [d.updateMs, d.composeMs]")
                    if ms[0] and ms[1]:
                        times.append(float(ms[0]))
                        composing.append(float(ms[1]))
                if version == 3:
                    got = driver.execute_script(WHOLE_COMPARE)
                    if got != ["pixels", 0, None]:
                        failed += 1
                        problems.append("%s: after input %d (%s %s) the frame composed from "
                                        "what changed is not the frame composed whole: %s" % (
                                            run, i + 1, kind, value, got))
                if i in checked:
                    got = driver.execute_async_script(CANVAS_COMPARE, shots[(i, ratio)])
                    if got != ["pixels", 0, None]:
                        failed += 1
                        problems.append("%s: after input %d (%s %s) the canvas is not the "
                                        "replay's shot: %s" % (run, i + 1, kind, value, got))
            figures = ""
            if times:
                figures = (", page time per update median %.2f ms, worst %.2f ms (composing "
                           "the canvas: %.2f and %.2f ms, the text layer the rest)" % (
                               statistics.median(times), max(times),
                               statistics.median(composing), max(composing)))
            fallbacks = driver.execute_script("return document.documentElement.dataset.fallbacks")
            print("browser tour: %s: %d shots compared, %d differ%s%s" % (
                run, len(checked), failed, figures,
                ", PNG fallbacks %s" % fallbacks if version == 3 else ""))
        for p in problems:
            print("browser tour: " + p)
        return 1 if problems else 0
    finally:
        stop_all(driver, proc, work)


if __name__ == "__main__":
    sys.exit(main())
