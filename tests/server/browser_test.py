#!/usr/bin/python3
"""The page in a real browser: headless Chromium (Debian's, driven by Selenium through
chromedriver) at a 1600 x 814 viewport walks browser_walk.txt by clicks and keys, and at each
shot the canvas must hold exactly the replay's shot of the same walk; one screenshot of the
viewport must too (the canvas sits 1:1 at the left, below the page's 32-pixel control bar). Then the session's end, a new
session at a smaller viewport and at device pixel ratio 2 (the canvas then holds the
replay's shots at scale 0.5 and 2), and a busy server as the page tells them.

    browser_test.py SERVER REPLAY DATA_DIR WALK      (exit 77: no Chromium here)
"""
import base64
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_support import (BAR, SKIP, decode_png, differing, emulate,  # noqa: E402
                             find_browser, start_chromium, start_server, stop_all, walk_steps)


def main():
    server, replay, data, walk = (os.path.abspath(a) for a in sys.argv[1:5])
    found = find_browser()
    if not found:
        print("browser test skipped: no Chromium and chromedriver in /usr/bin "
              "(scripts/install-deps installs chromium and chromium-driver)")
        return SKIP
    browser, driver_path = found
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    work = tempfile.mkdtemp(prefix="ventrask-browser-")
    proc = None
    driver = None
    try:
        shots = os.path.join(work, "shots")
        os.mkdir(shots)
        subprocess.run([replay, "--dir", data, walk], cwd=shots, check=True)
        scaled_walk = os.path.join(work, "scaled.txt")
        with open(scaled_walk, "w") as f:
            f.write("shot start05.png 0.5\nkey Space\nclick 50 12\nshot about05.png 0.5\n"
                    "shot about2.png 2\n")
        subprocess.run([replay, "--dir", data, scaled_walk], cwd=shots, check=True)

        proc, url = start_server(server, data, os.path.join(work, "server.log"),
                                 "--max-sessions", "1")
        driver = start_chromium(browser, driver_path, os.path.join(work, "profile"),
                                "--window-size=1600,846", "--force-device-scale-factor=1",
                                metrics=(1600, 814 + BAR, 1))
        driver.get(url)

        problems = []

        def state():
            return driver.execute_script(
                "return [document.documentElement.dataset.state, document.documentElement.dataset.consumed]")

        def wait_for(check, what, seconds=30):
            deadline = time.time() + seconds
            while time.time() < deadline:
                if check():
                    return True
                time.sleep(0.02)
            problems.append("timed out waiting for " + what + " (state %s)" % (state(),))
            return False

        def canvas_png():
            data_url = driver.execute_script("return document.getElementById('frame').toDataURL('image/png')")
            return decode_png(base64.b64decode(data_url.split(",", 1)[1]))

        wait_for(lambda: state() == ["ready", "0"], "the first frame")
        view = driver.execute_script(
            "const r = document.getElementById('frame').getBoundingClientRect();"
            "return [innerWidth, innerHeight, devicePixelRatio, r.left, r.top, r.width, r.height,"
            " document.title, document.querySelector('link[rel=icon]').getAttribute('href'),"
            " document.activeElement.id]")
        if view[:7] != [1600, 814 + BAR, 1, 0, BAR, 1600, 814]:
            problems.append("viewport and canvas are not 1600 x 814 at 0,%d with ratio 1: %s" % (BAR, view[:7]))
        if view[7] != "Ventrask" or view[8] != "favicon.svg":
            problems.append("title or icon: %s %s" % (view[7], view[8]))
        if view[9] != "keys":
            problems.append("the frame's keyboard field does not have the focus: %s" % view[9])

        consumed = 0
        compared = 0
        screenshot_checked = False
        names = {" ": " ", "Space": " ", "Enter": Keys.ENTER, "Esc": Keys.ESCAPE,
                 "Backspace": Keys.BACKSPACE, "Tab": Keys.TAB}
        for kind, value in walk_steps(walk):
            if kind == "shot":
                expected = decode_png(open(os.path.join(shots, value), "rb").read())
                count, first = differing(expected, canvas_png())
                compared += 1
                if count:
                    problems.append("%s: %d canvas pixels differ, %s" % (value, count, first))
                if not screenshot_checked and value == "record.png":
                    w, h, rows = decode_png(driver.get_screenshot_as_png())
                    count, first = differing(expected, (w, h - BAR, rows[BAR:]))
                    if count:
                        problems.append("%s: %d screenshot pixels differ, %s" % (value, count, first))
                    screenshot_checked = True
                continue
            if kind == "key":
                # Keys go to whatever has the focus: the page must keep it on the frame.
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
            consumed += 1
            if state()[0] == "ended":
                break
            n = consumed
            wait_for(lambda: state() in (["ready", str(n)],) or state()[0] == "ended",
                     "input %d (%s %s)" % (n, kind, value))

        # The walk's last key ended the program: the page says so and offers a new session.
        wait_for(lambda: state()[0] == "ended", "the end notice")
        notice = driver.find_element(By.ID, "notice-text").text
        if "session has ended" not in notice:
            problems.append("end notice: " + notice)
        driver.find_element(By.ID, "restart").click()
        wait_for(lambda: state() == ["ready", "0"], "the new session's first frame")
        start = decode_png(open(os.path.join(shots, "start.png"), "rb").read())
        count, first = differing(start, canvas_png())
        if count:
            problems.append("new session: %d pixels differ, %s" % (count, first))

        def canvas_state():
            return driver.execute_script(
                "const c = document.getElementById('frame'), r = c.getBoundingClientRect();"
                "return [r.left, r.top, r.width, r.height, c.width, c.height,"
                " document.documentElement.dataset.scale, document.documentElement.dataset.state]")

        # A smaller, taller viewport: the server draws the frame at half the size, at the top,
        # and clicks map back through the scale. The about page's marker (column 50, row 12)
        # is frame pixels 392..399 x 154..165, so viewport pixel (198, top + 80).
        emulate(driver, 800, 1000, 1)
        wait_for(lambda: canvas_state() == [0, BAR, 800, 407, 800, 407, "0.5", "ready"],
                 "the canvas at half the size")
        count, first = differing(decode_png(open(os.path.join(shots, "start05.png"), "rb").read()),
                                 canvas_png(), 800, 407)
        compared += 1
        if count:
            problems.append("page at half the size, start: %d pixels differ, %s" % (count, first))
        ActionChains(driver).send_keys(" ").perform()
        wait_for(lambda: state() == ["ready", "1"], "the menu in the scaled page")
        actions = ActionBuilder(driver)
        actions.pointer_action.move_to_location(198, BAR + 80)
        actions.pointer_action.click()
        actions.perform()
        wait_for(lambda: state() == ["ready", "2"], "the scaled click")
        about = decode_png(open(os.path.join(shots, "about05.png"), "rb").read())
        count, first = differing(about, canvas_png(), 800, 407)
        compared += 1
        if count:
            problems.append("page at half the size, about: %d pixels differ, %s" % (count, first))

        # Device pixel ratio 2 at a 1600 x 814 viewport: the canvas has 3200 x 1628 pixels,
        # shown 1:1 on the device's pixels, holding the frame drawn at scale 2.
        emulate(driver, 1600, 814 + BAR, 2)
        wait_for(lambda: canvas_state() == [0, BAR, 1600, 814, 3200, 1628, "2", "ready"],
                 "the canvas at device pixel ratio 2")
        about2 = decode_png(open(os.path.join(shots, "about2.png"), "rb").read())
        count, first = differing(about2, canvas_png(), 3200, 1628)
        compared += 1
        if count:
            problems.append("ratio 2, about: %d pixels differ, %s" % (count, first))
        w, h, rows = decode_png(driver.get_screenshot_as_png())
        count, first = differing(about2, (w, h - 2 * BAR, rows[2 * BAR:]), 3200, 1628)
        if count:
            problems.append("ratio 2, about: %d screenshot pixels differ, %s" % (count, first))

        # A second tab while the one session is in use: the page says the server is busy.
        first_tab = driver.current_window_handle
        driver.switch_to.new_window("tab")
        emulate(driver, 1600, 814 + BAR, 1)
        driver.get(url)
        wait_for(lambda: state()[0] == "busy", "the busy notice")
        notice = driver.find_element(By.ID, "notice-text").text
        if "busy" not in notice:
            problems.append("busy notice: " + notice)
        driver.close()
        driver.switch_to.window(first_tab)

        # The server goes away: the page says the connection was lost.
        proc.terminate()
        proc.wait(timeout=20)
        proc = None
        wait_for(lambda: state()[0] in ("dropped", "stopped"), "the lost-connection notice")

        for p in problems:
            print("browser test: " + p)
        print("browser test: %d canvas shots compared with the replay's, %d failures"
              % (compared, len(problems)))
        return 1 if problems else 0
    finally:
        stop_all(driver, proc, work, kill=True)


if __name__ == "__main__":
    sys.exit(main())
