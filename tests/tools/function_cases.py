#!/usr/bin/python3
"""Checks the engine's function results against Gnumeric's.

Usage: tests/tools/function_cases.py build/gridmont [cases.txt]

Writes a workbook with xlwt (python3-xlwt): the cells of the FormulaFunctions
fixture (tests/book/FormulaFunctionsTest.cpp) and one formula of the case list
per row of column Z; recalculates it with Gnumeric (`ssconvert --recalc`,
Debian package gnumeric) and reads it with `gridmont dump --json`; prints
every formula whose values differ. The expected values of the test's
WorkbookFunctionCases table were taken from this run; where they follow
Excel's documented behaviour rather than Gnumeric's, the table says so.
"""
import csv
import json
import os
import subprocess
import sys
import tempfile

import xlwt

FIXTURE = {'A1': 1, 'A2': 2, 'A3': 3, 'A4': 'abc', 'A5': True, 'B1': -2.5, 'B2': '5', 'C1': 0,
           'E1': 'apple', 'E2': 'banana', 'E3': 'Apple pie', 'E4': 10, 'E5': 20,
           'G1': 10, 'H1': 'ten', 'I1': 100, 'G2': 20, 'H2': 'twenty', 'I2': 200,
           'G3': 30, 'H3': 'thirty', 'I3': 300, 'G4': 40, 'H4': 'forty', 'I4': 400}


def cell(a1):
    return int(a1[1:]) - 1, ord(a1[0]) - ord('A')


def number(text):
    try:
        return '%.12g' % float(text)
    except ValueError:
        return {'#N/A!': '#N/A', '#NAME!': '#NAME?'}.get(text, text)


def shown(v):
    if isinstance(v, bool):
        return 'TRUE' if v else 'FALSE'
    return '%.15g' % v if isinstance(v, (int, float)) else str(v)


def main():
    cli = sys.argv[1]
    listing = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), 'function_cases.txt')
    cases = [line.strip() for line in open(listing) if line.strip()]
    with tempfile.TemporaryDirectory() as tmp:
        xls, out = os.path.join(tmp, 'cases.xls'), os.path.join(tmp, 'cases.csv')
        book = xlwt.Workbook()
        sheet = book.add_sheet('Sheet1')
        for a1, v in FIXTURE.items():
            sheet.write(*cell(a1), v)
        sheet.write(*cell('D1'), xlwt.Formula('NA()'))
        for i, f in enumerate(cases):
            try:
                sheet.write(i, 25, xlwt.Formula(f))
            except Exception as e:  # xlwt's own parser refuses a few (CHOOSE)
                print('xlwt cannot write %s: %s' % (f, e))
        book.save(xls)
        subprocess.run(['ssconvert', '--recalc', xls, out], check=True, capture_output=True)
        gnumeric = list(csv.reader(open(out)))
        dump = json.loads(subprocess.run([cli, 'dump', '--json', xls], capture_output=True, check=True).stdout)
    ours = {c['ref']: c for c in dump['sheets'][0]['cells']}
    differ = 0
    for i, f in enumerate(cases):
        want = gnumeric[i][25] if i < len(gnumeric) and len(gnumeric[i]) > 25 else ''
        got = ours.get('Z%d' % (i + 1))
        got = shown(got['value']) if got else ''
        if number(want) != number(got):
            differ += 1
            print('%-45s Gnumeric %-22s ours %s' % (f, want, got))
    print('%d of %d formulas differ' % (differ, len(cases)))


if __name__ == '__main__':
    main()
