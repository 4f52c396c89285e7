#!/usr/bin/env python3
"""One page over every plate: counts per status and a link to each plate's report; a plate whose
job failed is listed with the reason its log gives.

    index.py OUT.html RESULTS PLATE ...

RESULTS holds a folder per plate (report.json, report.html, ampliko.log). The page is written
from the reports' JSON and the logs alone, so it has the same bytes for the same results.
"""
import html
import json
import os
import stat
import sys
import tempfile

STATUSES = ["ok", "heterozygous", "conflicts", "low quality", "not joined", "single read"]
# Lines of a failed plate's log the index shows.
REASON_LINES = 3


def failure_reason(folder):
    log = os.path.join(folder, "ampliko.log")
    if not os.path.isfile(log):
        return "the plate's job did not run (or was cancelled before it wrote its log)"
    with open(log, encoding="utf-8", errors="replace") as f:
        lines = [line.strip() for line in f if line.strip()]
    if not lines:
        return "the plate's job ended without a report and without a message (cancelled?)"
    return " ".join(lines[-REASON_LINES:])


def main(out, results, plates):
    rows, failed = [], []
    totals = dict.fromkeys(STATUSES, 0)
    out_folder = os.path.dirname(os.path.abspath(out))
    for plate in sorted(plates):
        folder = os.path.join(results, plate)
        path = os.path.join(folder, "report.json")
        if not os.path.isfile(path):
            failed.append(f"<tr><td>{html.escape(plate)}</td><td>{html.escape(failure_reason(folder))}</td></tr>")
            continue
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
        counts = report["status_counts"]
        for s in STATUSES:
            totals[s] += counts.get(s, 0)
        page = os.path.relpath(os.path.join(os.path.abspath(folder), "report.html"), out_folder)
        cells = "".join(f'<td class="num">{counts.get(s, 0)}</td>' for s in STATUSES)
        rows.append(
            f'<tr><td><a href="{html.escape(page)}">{html.escape(plate)}</a></td>'
            f'<td class="num">{len(report["specimens"])}</td>{cells}'
            f'<td class="num">{len(report["unpaired_reads"])}</td></tr>'
        )
    head = "".join(f"<th>{html.escape(s)}</th>" for s in STATUSES)
    total = "".join(f'<td class="num">{totals[s]}</td>' for s in STATUSES)
    failures = ""
    if failed:
        failures = f"""<h2>Failed plates</h2>
<p>{len(failed)} plate{"s" if len(failed) != 1 else ""} left no report; run the workflow again once the cause is mended.</p>
<table id="failed"><thead><tr><th>Plate</th><th>Why</th></tr></thead>
<tbody>
{chr(10).join(failed)}
</tbody></table>
"""
    page = f"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<link rel="icon" href="data:,">
<title>Ampliko plates</title>
<style>body{{font-family:system-ui,"DejaVu Sans",sans-serif;margin:1.5em}}table{{border-collapse:collapse}}
th,td{{border:1px solid #d0d0d0;padding:.2em .6em}}th{{background:#eef2f6;text-align:left}}td.num{{text-align:right}}</style>
</head>
<body>
<h1>Ampliko plates</h1>
<p>{len(rows)} plates reported{f", {len(failed)} failed" if failed else ""}</p>
<table id="plates"><thead><tr><th>Plate</th><th>Specimens</th>{head}<th>Unpaired reads</th></tr></thead>
<tbody>
{chr(10).join(rows)}
</tbody>
<tfoot><tr><th>All</th><td></td>{total}<td></td></tr></tfoot></table>
{failures}</body>
</html>
"""
    write_safely(out, page)


def write_safely(path, text):
    """Writes the page whole under a random name beside it, then renames it into place: a reader
    never sees half a page, a link is written through to its target, and a pipe or device is
    written in place."""
    target = os.path.realpath(path)
    if os.path.exists(target) and not os.path.isfile(target):
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)
        return
    folder = os.path.dirname(target)
    os.makedirs(folder, exist_ok=True)
    mode = stat.S_IMODE(os.stat(target).st_mode) if os.path.exists(target) else 0o666 & ~current_umask()
    handle, temporary = tempfile.mkstemp(prefix="." + os.path.basename(target) + ".", dir=folder)  # O_EXCL
    try:
        with os.fdopen(handle, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(temporary, mode)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: index.py OUT.html RESULTS PLATE ...")
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
