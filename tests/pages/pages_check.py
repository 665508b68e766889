#!/usr/bin/python3
"""/stats through a real ventrask-server on the sample: every chart is well-formed SVG with a
title and a desc, every bar's length is its table cell's number on one scale for the chart,
every table has a caption and header cells, and its CSV link gives the same cells, which
ventrask-query --stats prints byte for byte.

    pages_check.py SERVER QUERY DATA_DIR
"""
import csv
import html.parser
import io
import re
import subprocess
import sys
import urllib.request
import xml.etree.ElementTree as ET

from local_server import local_server

SVG = "{http://www.w3.org/2000/svg}"
# The table column each chart of a table draws (several: stacked), in chart order.
CHART_COLUMNS = {"payne-scores": [[1], [2], [3]], "payne-missing": [[1]],
                 "countries": [[3, 4, 5, 6], [2]], "compare": [[3]]}


class Tables(html.parser.HTMLParser):
    """The cells of each <table id="table-ID">, and which cells are header cells."""

    def __init__(self):
        super().__init__()
        self.tables, self.current, self.cell, self.captions, self.in_caption = {}, None, None, {}, False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "table" and attrs.get("id", "").startswith("table-"):
            self.current = attrs["id"][6:]
            self.tables[self.current] = []
        elif self.current and tag == "caption":
            self.in_caption, self.captions[self.current] = True, ""
        elif self.current and tag == "tr":
            self.tables[self.current].append([])
        elif self.current and tag in ("th", "td"):
            self.cell = [tag, attrs.get("scope"), ""]

    def handle_endtag(self, tag):
        if tag == "table":
            self.current = None
        elif tag == "caption":
            self.in_caption = False
        elif tag in ("th", "td") and self.cell is not None:
            self.tables[self.current][-1].append(tuple(self.cell))
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell[2] += data
        elif self.in_caption:
            self.captions[self.current] += data


def fetch(url):
    with urllib.request.urlopen(url, timeout=30) as answer:
        return answer.status, dict(answer.headers), answer.read().decode("utf-8")


def check_page(base, query, failures):
    status, headers, page = fetch(f"{base}/stats{query}")
    if status != 200 or "script-src" in headers.get("Content-Security-Policy", "script-src"):
        failures.append(f"{query}: status {status}, policy {headers.get('Content-Security-Policy')}")
    parser = Tables()
    parser.feed(page)
    sections = re.findall(r'<section aria-labelledby="h-([^"]+)">(.*?)</section>', page, re.S)
    if len(sections) != 10:
        failures.append(f"{query}: {len(sections)} sections")
    for table_id, body in sections:
        rows = parser.tables.get(table_id)
        if not rows or not parser.captions.get(table_id):
            failures.append(f"{query} {table_id}: no table or no caption")
            continue
        if any(kind != "th" or scope != "col" for kind, scope, _ in rows[0]):
            failures.append(f"{query} {table_id}: the first row is not column headers")
        texts = [[text for _, _, text in row] for row in rows]
        body_rows = [r for r in texts[1:] if r != ["no lines"]]
        link = re.search(r'href="([^"]+\.csv[^"]*)"', body).group(1).replace("&amp;", "&")
        _, _, csv_text = fetch(base + link)
        if list(csv.reader(io.StringIO(csv_text, newline=""))) != [texts[0]] + body_rows:
            failures.append(f"{query} {table_id}: the CSV is not the table")
        charts = re.findall(r"<svg.*?</svg>", body, re.S)
        columns = CHART_COLUMNS.get(table_id, [[2]])
        if table_id == "payne-scores" and len(texts[0]) == 2:
            columns = [[1]]  # one species: no split
        if len(charts) != len(columns):
            failures.append(f"{query} {table_id}: {len(charts)} charts")
            continue
        for chart_text, chart_columns in zip(charts, columns):
            try:
                svg = ET.fromstring(chart_text)
            except ET.ParseError as e:
                failures.append(f"{query} {table_id}: SVG not well-formed: {e}")
                continue
            ids = svg.get("aria-labelledby", "").split()
            found = {e.get("id") for e in svg if e.tag in (SVG + "title", SVG + "desc")}
            if svg.get("role") != "img" or len(ids) != 2 or set(ids) != found:
                failures.append(f"{query} {table_id}: the chart has no title and desc it names")
            # Each bar row names its table row; its segments are the chart's columns.
            drawn = [g for g in svg.iter(SVG + "g") if g.get("class") == "bar-row"]
            bars, values = [], []
            for g in drawn:
                row = body_rows[int(g.get("data-row"))]
                rects = [r for r in g if r.get("class") == "bar"]
                if len(rects) != len(chart_columns) or \
                        g.find(SVG + "text").text.rstrip("\u2026") not in row[0]:
                    failures.append(f"{query} {table_id}: a bar row does not match its table row")
                bars += [float(r.get("width")) for r in rects]
                values += [float(row[c]) for c in chart_columns]
            if body_rows and not bars:
                failures.append(f"{query} {table_id}: no bars")
                continue
            if table_id.startswith("alleles-"):
                apart = {i for i, row in enumerate(body_rows) if row[1] in ("locus absent", "empty field")}
                if not apart <= {int(g.get("data-row")) for g in drawn}:
                    failures.append(f"{query} {table_id}: '-' or the empty field is not drawn")
            totals = [sum(float(body_rows[int(g.get("data-row"))][c]) for c in chart_columns) for g in drawn]
            scale = 360 / max(totals) if totals and max(totals) > 0 else 0
            # Widths are written to 0.01 px; a percentage to 0.1 in the table.
            slack = 0.5 if table_id == "compare" else 0.006
            for width, value in zip(bars, values):
                if abs(width - value * scale) > slack:
                    failures.append(f"{query} {table_id}: a bar of {width} for {value} (scale {scale})")
                    break


def main():
    server, query_tool, data_dir = sys.argv[1:4]
    failures = []
    with local_server(server, data_dir) as base:
        for query in ("", "?country=Hungary", "?species=durum&locus=Glu-B3&code=j&min=50"):
            check_page(base, query, failures)
        for table, args, query_string in (
                ("countries", ["--country", "Hungary"], "country=Hungary"),
                ("compare", ["--species", "durum", "--compare", "Glu-B3=j", "--min", "50"],
                 "species=durum&locus=Glu-B3&code=j&min=50"),
                ("alleles-glu-b1", [], "")):
            printed = subprocess.run([query_tool, "--dir", data_dir, f"--stats={table}"] + args,
                                     capture_output=True, timeout=60).stdout
            with urllib.request.urlopen(f"{base}/stats/{table}.csv?{query_string}", timeout=30) as a:
                if a.read() != printed:
                    failures.append(f"ventrask-query --stats={table} {args} is not the served CSV")
    for failure in failures[:20]:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
