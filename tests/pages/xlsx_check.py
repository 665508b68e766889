#!/usr/bin/python3
"""The XLSX download read back with openpyxl (Debian's python3-openpyxl): every cell as the
CSV of the same filter says (text as text, the numbers as numbers), no date and no formula
cell, the header row frozen with bold names and a filter, every column given a width; the
query tool's workbook holds the same cells as the server's; and a fixture's texts that a
spreadsheet would read as a formula or a date stay the texts they are.

    xlsx_check.py SERVER QUERY DATA_DIR SCRATCH_DIR
"""
import csv
import io
import os
import subprocess
import sys
import urllib.request

import openpyxl

from local_server import local_server

NUMBER_COLUMNS = {0, 12, 13, 14, 15}  # position, Payne score, rmax, ext, source count


def cells(data):
    book = openpyxl.load_workbook(io.BytesIO(data))
    return book, book.active


def check_sheet(sheet, csv_rows, failures, label):
    if sheet.title != "lines" or sheet.freeze_panes != "A2":
        failures.append(f"{label}: sheet {sheet.title}, frozen at {sheet.freeze_panes}")
    if not sheet.auto_filter.ref:
        failures.append(f"{label}: no filter on the header")
    widths = [sheet.column_dimensions[openpyxl.utils.get_column_letter(c)].width for c in range(1, 18)]
    if any(not w or w < 6 for w in widths):
        failures.append(f"{label}: column widths {widths}")
    rows = list(sheet.iter_rows())
    if len(rows) != len(csv_rows):
        failures.append(f"{label}: {len(rows)} rows for {len(csv_rows)} in the CSV")
        return
    header = [c.value for c in rows[0]]
    expected_header = csv_rows[0][:15] + ["source count", "sources"]
    if header != expected_header or not all(c.font.b for c in rows[0]):
        failures.append(f"{label}: header {header}")
    for row, fields in zip(rows[1:], csv_rows[1:]):
        expected = fields[:15] + [str(len(fields[15].split())), fields[15]]
        for index, (cell, text) in enumerate(zip(row, expected)):
            if cell.is_date or cell.data_type == "f":
                failures.append(f"{label}: {cell.coordinate} is a date or a formula")
            if index in NUMBER_COLUMNS and text != "":
                ok = isinstance(cell.value, (int, float)) and abs(cell.value - float(text)) < 1e-9
            else:
                ok = cell.value == (text if text != "" else None) and (text == "" or cell.data_type == "s")
            if not ok:
                failures.append(f"{label}: {cell.coordinate} holds {cell.value!r}, the CSV {text!r}")
                return


def fetch(url):
    with urllib.request.urlopen(url, timeout=60) as answer:
        return answer.read()


def main():
    server, query, data_dir, scratch = sys.argv[1:5]
    os.makedirs(scratch, exist_ok=True)
    failures = []

    # Texts a spreadsheet would take for a formula or a date.
    fixture = os.path.join(scratch, "fixture")
    os.makedirs(fixture, exist_ok=True)
    with open(os.path.join(fixture, "kincs.csv"), "wb") as f:
        f.write(b"=1+2,Hungary,1/26,b,d,a,b,a,1,77,0,0,0,0,0,0,11.5,3\r\n"
                b"@SUM(A1),+1,a,3-4,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n"
                b"\xC1RP\xC1D\x01,Italy,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n")
    made = subprocess.run([query, "--dir", fixture, "--format", "xlsx"], capture_output=True, timeout=60)
    if made.returncode != 0:
        failures.append(f"the query tool: {made.stderr!r}")
    else:
        _, sheet = cells(made.stdout)
        values = [[c.value for c in row] for row in sheet.iter_rows(min_row=2, max_row=4)]
        if values[0][1:4] != ["=1+2", "Hungary", "1/26"] or values[1][1:5] != ["@SUM(A1)", "+1", "a", "3-4"]:
            failures.append(f"the fixture's texts changed: {values[:2]}")
        if values[2][1] != "\u00c1RP\u00c1D\ufffd":
            failures.append(f"a control character in a name: {values[2][1]!r}")
        fixture_csv = subprocess.run([query, "--dir", fixture], capture_output=True, timeout=60).stdout
        rows = list(csv.reader(io.StringIO(fixture_csv.decode("utf-8"), newline="")))
        rows[3][1] = rows[3][1].replace("\x01", "\ufffd")  # XML holds no control character
        check_sheet(sheet, rows, failures, "fixture")

    with local_server(server, data_dir) as base:
        for query_string, args in (("country=Hungary", ["--country", "Hungary"]),
                                   ("allele=Glu-D1%3Dd&name=a", ["--allele", "Glu-D1=d", "--name", "A"]),
                                   ("", [])):
            served = fetch(f"{base}/export/lines.xlsx?{query_string}")
            _, sheet = cells(served)
            text = fetch(f"{base}/export/lines.csv?{query_string}").decode("utf-8")
            rows = list(csv.reader(io.StringIO(text, newline="")))
            check_sheet(sheet, rows, failures, query_string or "every line")
            tool = subprocess.run([query, "--dir", data_dir, "--format", "xlsx"] + args,
                                  capture_output=True, timeout=120)
            _, tool_sheet = cells(tool.stdout)
            if [[c.value for c in r] for r in tool_sheet.iter_rows()] != \
               [[c.value for c in r] for r in sheet.iter_rows()]:
                failures.append(f"{query_string}: the query tool's workbook differs from the server's")
    for failure in failures[:20]:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
