#!/usr/bin/env python3
"""One page over every plate's report: counts per status and a link to each plate's page.

    index.py OUT.html PLATE/report.json ...

The page is written from the reports' JSON alone, so it has the same bytes for the same reports.
"""
import html
import json
import os
import sys

STATUSES = ["ok", "conflicts", "low quality", "not joined", "single read"]


def main(out, reports):
    rows = []
    totals = dict.fromkeys(STATUSES, 0)
    for path in sorted(reports):
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
        plate = os.path.basename(os.path.dirname(path))
        counts = report["status_counts"]
        for s in STATUSES:
            totals[s] += counts.get(s, 0)
        page = os.path.relpath(os.path.join(os.path.dirname(path), "report.html"), os.path.dirname(os.path.abspath(out)))
        cells = "".join(f'<td class="num">{counts.get(s, 0)}</td>' for s in STATUSES)
        rows.append(
            f'<tr><td><a href="{html.escape(page)}">{html.escape(plate)}</a></td>'
            f'<td class="num">{len(report["specimens"])}</td>{cells}'
            f'<td class="num">{len(report["unpaired_reads"])}</td></tr>'
        )
    head = "".join(f"<th>{html.escape(s)}</th>" for s in STATUSES)
    total = "".join(f'<td class="num">{totals[s]}</td>' for s in STATUSES)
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
<p>{len(rows)} plates</p>
<table id="plates"><thead><tr><th>Plate</th><th>Specimens</th>{head}<th>Unpaired reads</th></tr></thead>
<tbody>
{chr(10).join(rows)}
</tbody>
<tfoot><tr><th>All</th><td></td>{total}<td></td></tr></tfoot></table>
</body>
</html>
"""
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: index.py OUT.html PLATE/report.json ...")
    main(sys.argv[1], sys.argv[2:])
