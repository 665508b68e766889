#!/usr/bin/python3
"""The server-rendered pages in a real browser: headless Chromium (Debian's, through
chromedriver and Selenium) opens /stats, /stats?country=Hungary, a list of lines and the
first line's page of a running ventrask-server on the sample; no page may log an error (a
Content-Security-Policy violation included), every chart must be drawn (its bars have a size
on screen), the line page names its canonical address and prints without its navigation.
A screenshot of each (and the printed line page as PDF) is written to OUT_DIR for a person
to look at.

    pages_browser_test.py SERVER DATA_DIR OUT_DIR      (exit 77: no Chromium here)
"""
import base64
import os
import sys

from local_server import local_server

SKIP = 77


def main():
    server, data_dir, out_dir = sys.argv[1:4]
    if not (os.access("/usr/bin/chromium", os.X_OK) and os.access("/usr/bin/chromedriver", os.X_OK)):
        print("no Chromium here")
        return SKIP
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By

    os.makedirs(out_dir, exist_ok=True)
    driver = None
    with local_server(server, data_dir) as base:
        try:
            options = webdriver.ChromeOptions()
            options.binary_location = "/usr/bin/chromium"
            for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,2000"):
                options.add_argument(arg)
            options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
            driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
            driver.set_page_load_timeout(30)
            failures = []
            pages = [("stats", "/stats"), ("stats-hungary", "/stats?country=Hungary"),
                     ("lines-hungary", "/lines?country=Hungary&allele=Glu-D1%3Dd"), ("line", None)]
            for name, path in pages:
                if path is None:  # the first line of the list before: its own page
                    path = driver.find_element(By.CSS_SELECTOR, "tbody th a").get_attribute("href")
                    path = path[len(base):]
                driver.get(base + path)
                errors = [e["message"] for e in driver.get_log("browser")
                          if e["level"] == "SEVERE" and "favicon.ico" not in e["message"]]
                if errors:
                    failures.append(f"{path}: the browser logged {errors[:3]}")
                if name.startswith("stats"):
                    charts = driver.find_elements(By.CSS_SELECTOR, "svg.chart")
                    if len(charts) < 10:
                        failures.append(f"{path}: {len(charts)} charts")
                    drawn = [c for c in charts if c.size["width"] > 100 and c.size["height"] > 10]
                    if len(drawn) != len(charts):
                        failures.append(f"{path}: {len(charts) - len(drawn)} charts not drawn")
                    bars = driver.find_elements(By.CSS_SELECTOR, "svg.chart rect.bar")
                    if not any(b.size["width"] > 50 for b in bars[:40]):
                        failures.append(f"{path}: no bar has a length on screen")
                    style = driver.execute_script(
                        "return getComputedStyle(document.querySelector('table')).borderCollapse")
                    if style != "collapse":
                        failures.append(f"{path}: the style sheet did not apply ({style})")
                if name == "line":
                    canonical = driver.find_element(By.CSS_SELECTOR, 'link[rel="canonical"]')
                    if "/brapi/v2/germplasm/" not in canonical.get_attribute("href"):
                        failures.append(f"{path}: canonical {canonical.get_attribute('href')}")
                    # Printed, the navigation and the footer are left out.
                    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
                    if driver.find_element(By.TAG_NAME, "nav").is_displayed():
                        failures.append(f"{path}: the navigation is printed")
                    with open(os.path.join(out_dir, "line-print.pdf"), "wb") as pdf:
                        pdf.write(base64.b64decode(driver.print_page()))
                    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
                heading = driver.find_element(By.TAG_NAME, "h1").text
                if not heading:
                    failures.append(f"{path}: no heading")
                driver.save_screenshot(os.path.join(out_dir, f"{name}.png"))
            for failure in failures:
                print(failure)
            return 1 if failures else 0
        finally:
            if driver:
                driver.quit()


if __name__ == "__main__":
    sys.exit(main())
