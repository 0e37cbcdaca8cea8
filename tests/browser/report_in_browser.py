#!/usr/bin/python3
"""Opens a contact report (HTML) in headless Chromium through chromedriver and
prints what a reader of it meets, as one JSON object on standard output:

  images    every <img>: its alt text, whether it finished loading, naturalWidth
  resources what the page fetched besides itself (must be nothing)
  scripts   how many <script> elements the page holds
  injected  whether a script smuggled in through a note ran (window.oqInjected)
  rows      the contacts' rows as shown, top to bottom: {id, cells: [text...]}
  objects   the objects' rows, the same way
  headings  the headings' texts
  clicks    for every heading that sorts: the row ids after one click on it and
            after a second click

Run inside the private network namespace; the page is opened from the disk."""
import json
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


def rows(driver, table="contacts"):
    return driver.execute_script(
        "return Array.prototype.map.call(document.getElementById('" + table + "').tBodies[0].rows,"
        " function (r) { return {id: r.id, cells: Array.prototype.map.call(r.cells,"
        " function (c) { return c.textContent; })}; });")


def main():
    page = sys.argv[1]
    options = webdriver.ChromeOptions()
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--no-first-run", "--disable-background-networking", "--window-size=1400,900"):
        options.add_argument(a)
    options.binary_location = "/usr/bin/chromium"
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.get("file://" + page)
        # Wait for every image to be decoded (data: URLs, so this is quick).
        driver.execute_async_script(
            "var done = arguments[arguments.length - 1];"
            "Promise.all(Array.prototype.map.call(document.images, function (i) {"
            "  return i.decode().catch(function () {}); })).then(function () { done(); });")
        out = {
            "images": driver.execute_script(
                "return Array.prototype.map.call(document.images, function (i) {"
                " return {alt: i.alt, complete: i.complete, naturalWidth: i.naturalWidth}; });"),
            "resources": driver.execute_script(
                "return performance.getEntriesByType('resource').map(function (e) { return e.name; });"),
            "scripts": len(driver.find_elements(By.TAG_NAME, "script")),
            "injected": driver.execute_script("return window.oqInjected !== undefined;"),
            "rows": rows(driver),
            "objects": rows(driver, "objects"),
        }
        heads = driver.find_elements(By.CSS_SELECTOR, "#contacts thead th")
        out["headings"] = [h.text for h in heads]
        clicks = {}
        for h in heads:
            if "image" in (h.get_attribute("class") or ""):
                continue
            name = h.text
            h.click()
            first = [r["id"] for r in rows(driver)]
            h.click()
            second = [r["id"] for r in rows(driver)]
            clicks[name] = [first, second]
        out["clicks"] = clicks
        print(json.dumps(out))
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
