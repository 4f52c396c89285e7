#!/usr/bin/python3
"""Opens a run report in headless Chromium and checks what a reader sees: the page loads without
console errors, the plate map has one cell per well, and a click on a column header sorts.

    browser_check.py REPORT.html WELLS [--editing TRACES]

With --editing, the genome-editing section instead: its map by efficiency, a table row, a bar
chart and a trace picture for each edited trace, and the efficiency column sorting.
"""
import os
import sys

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


def column(driver, index):
    return [row.find_elements(By.TAG_NAME, "td")[index].text for row in driver.find_elements(By.CSS_SELECTOR, "#specimens tbody tr")]


def numbers(texts):
    return [float(t) if t else float("-inf") for t in texts]


def check_editing(driver, wells, traces, problems):
    cells = driver.find_elements(By.CSS_SELECTOR, "table.plate[aria-label='Editing efficiency map'] td.well")
    if len(cells) != wells:
        problems.append(f"the editing map has {len(cells)} cells, not {wells}")
    coloured = [c for c in cells if "e-" in c.get_attribute("class") and "e-not-edited" not in c.get_attribute("class")]
    if len(coloured) != traces:
        problems.append(f"{len(coloured)} wells of the editing map are coloured by efficiency, not {traces}")
    rows = driver.find_elements(By.CSS_SELECTOR, "#editing tbody tr")
    if len(rows) != traces:
        problems.append(f"the editing table has {len(rows)} rows, not {traces}")
    for what in ("Allele shares", "Traces around the cut"):
        shown = [s for s in driver.find_elements(By.CSS_SELECTOR, "svg title") if s.get_attribute("textContent").startswith(what)]
        drawn = [s for s in shown if s.find_element(By.XPATH, "..").size["width"] > 100]
        if len(drawn) != traces:
            problems.append(f"{len(drawn)} drawings of '{what}' are shown, not {traces}")
    headers = driver.find_elements(By.CSS_SELECTOR, "#editing thead th")
    index = [h.text for h in headers].index("Efficiency %")
    headers[index].click()
    values = numbers([r.find_elements(By.TAG_NAME, "td")[index].text for r in driver.find_elements(By.CSS_SELECTOR, "#editing tbody tr")])
    if values != sorted(values):
        problems.append(f"'Efficiency %' does not sort: {values}")


def main(page, wells, editing=None):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--allow-file-access-from-files"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    problems = []
    try:
        driver.get("file://" + os.path.abspath(page))
        if editing is not None:
            check_editing(driver, wells, editing, problems)
        headers = driver.find_elements(By.CSS_SELECTOR, "#specimens thead th")
        names = [h.text for h in headers]
        cells = driver.find_elements(By.CSS_SELECTOR, "table.plate[aria-label='Plate map'] td.well")
        if len(cells) != wells:
            problems.append(f"the plate map has {len(cells)} cells, not {wells}")
        # A number column sorts by value, up on the first click and down on the second.
        clear = names.index("Clear consensus")
        headers[clear].click()
        up = numbers(column(driver, clear))
        headers[clear].click()
        down = numbers(column(driver, clear))
        if up != sorted(up) or down != sorted(down, reverse=True) or len(up) < 2:
            problems.append(f"'Clear consensus' does not sort: {up} then {down}")
        # A text column sorts as the browser compares text.
        headers[names.index("Specimen")].click()
        ordered = driver.execute_script(
            "var r=Array.from(document.querySelectorAll('#specimens tbody tr')).map(function(x){return x.cells[1].textContent.trim();});"
            "return r.every(function(v,i){return i===0||r[i-1].localeCompare(v)<=0;});"
        )
        if not ordered:
            problems.append("'Specimen' does not sort A to Z")
        for entry in driver.get_log("browser"):
            if entry["level"] in ("SEVERE", "WARNING"):
                problems.append("console: " + entry["message"])
    finally:
        driver.quit()
    for p in problems:
        print(p, file=sys.stderr)
    print(f"{page}: {wells} wells, sorting and console checked" if not problems else f"{page}: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    editing = int(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[3] == "--editing" else None
    sys.exit(main(sys.argv[1], int(sys.argv[2]), editing))
