#!/usr/bin/python3
"""Formula values of the shared corpus against the values the files store.

Usage: test_corpus_formulas.py PATH_TO_gridmont

Runs `gridmont dump --json` on every corpus file with a reference dump
(FILE.oracle.json, xlrd's reading: for a formula, the value cached in the
file) and compares the calculated value of every formula cell with it, by
the rules of ../shared/tools/compare.py. The cells listed in KNOWN may
differ, each for the reason given; any other difference fails, and so does a
listed cell that no longer differs (the list must stay true). Exit 77
(skipped) when the shared corpus is absent.
"""
import json
import math
import os
import subprocess
import sys

GRIDMONT = sys.argv[1] if len(sys.argv) > 1 else "gridmont"
CORPUS = os.path.join(os.environ.get("GRIDMONT_SHARED_DIR", os.path.join(os.path.dirname(__file__), "../../../shared")),
                      "corpus")

# Besides these, a value calculated from TODAY() or NOW() (today's serial
# day, in either date system) differs from the day the file was calculated.
STALE = "the value cached in the file is stale: the program that wrote it did not recalculate"
KNOWN = {
    ("ExcelDataReader__src_TestData_Uncalculated.xls", "Uncalculated", "E2"): STALE,
    ("lo97_types.xls", "Misc", "C5"): STALE + " (=#N/A cached as #NAME?)",
    ("tafia__tests_xls_formula_columns_beyond_z.xls", "Sheet1", "A1"): STALE + " (cached as an empty text)",
    ("tafia__tests_xls_formula_columns_beyond_z.xls", "Sheet1", "A2"): STALE + " (cached as an empty text)",
}
ARRAY = "a cell of an array formula (ARRAY record) takes the whole formula's value, not its own element"
KNOWN.update({
    ("ExcelDataReader__src_TestData_Test_Issue_11642_ValuesNotLoaded.xls", "Dalimex zapotrzebowania", "A13"): ARRAY,
    ("ExcelDataReader__src_TestData_Test_Issue_11642_ValuesNotLoaded.xls", "Dalimex do wysłania", "A13"): ARRAY,
})
# Whole sheets of formulas cached as 0 by the program that wrote them.
GIT_217 = "ExcelDataReader__src_TestData_Test_git_issue_217.xls"
KNOWN_SHEETS = {
    (GIT_217, sheet): STALE + " (every formula cached as 0)"
    for sheet in ("REX Indices", "Regression Coefficients", "Weighting Matrix")
}
OLD_SINGLE_SHEET = ("Excel 2.1", "Excel 3.0", "Excel 4.0")


def today_serials():
    """Today's serial day number in the 1900 and the 1904 date system."""
    import datetime
    days = (datetime.date.today() - datetime.date(1899, 12, 30)).days
    return {days, days - 1462}


def from_today(got):
    """A value calculated from TODAY() or NOW(): today's serial day."""
    return isinstance(got, (int, float)) and not isinstance(got, bool) and int(got) in today_serials()


def equal(want, got):
    if isinstance(want, bool):
        return isinstance(got, bool) and got == want
    if isinstance(want, (int, float)):
        if isinstance(got, bool) or not isinstance(got, (int, float)):
            return False
        return want == got or abs(want - got) <= 1e-9 * max(abs(want), abs(got))
    return want == got


def main():
    if not os.path.isdir(CORPUS):
        print("skipped: no corpus at %s" % CORPUS)
        return 77
    total = matched = 0
    unexpected, fixed = [], []
    seen_known = set()
    for name in sorted(os.listdir(CORPUS)):
        if not name.endswith(".xls") or not os.path.exists(os.path.join(CORPUS, name + ".oracle.json")):
            continue
        want = json.load(open(os.path.join(CORPUS, name + ".oracle.json")))
        if "sheets" not in want:
            continue
        r = subprocess.run([GRIDMONT, "dump", "--json", os.path.join(CORPUS, name)], capture_output=True, timeout=60)
        if r.returncode != 0:
            if any(c["kind"] == "formula" for s in want["sheets"] for c in s["cells"]):
                unexpected.append("%s: not loaded (%s)" % (name, r.stderr.decode(errors="replace").strip()[-100:]))
            continue
        sheets = json.loads(r.stdout)["sheets"]
        got = {s["name"]: {c["ref"]: c for c in s["cells"]} for s in sheets}
        if want.get("version") in OLD_SINGLE_SHEET and len(want["sheets"]) == 1 and sheets:
            got = {want["sheets"][0]["name"]: {c["ref"]: c for c in sheets[0]["cells"]}}
        for sheet in want["sheets"]:
            for cell in sheet["cells"]:
                if cell["kind"] != "formula":
                    continue
                total += 1
                ours = got.get(sheet["name"], {}).get(cell["ref"])
                ok = ours is not None and equal(cell["value"], ours.get("value"))
                if ours is None and cell["value"] == "":
                    ok = True
                key = (name, sheet["name"], cell["ref"])
                known = key in KNOWN or (name, sheet["name"]) in KNOWN_SHEETS or (
                    ours is not None and from_today(ours.get("value")))
                if ok:
                    matched += 1
                    if key in KNOWN:
                        fixed.append("%s %s!%s is listed as known but now agrees" % key)
                elif known:
                    seen_known.add(key)
                else:
                    unexpected.append("%s %s!%s: want %r got %r (%s)" % (
                        name, sheet["name"], cell["ref"], cell["value"], ours and ours.get("value"),
                        ours and ours.get("formula")))
    print("formula values: %d/%d alike (%.2f%%), %d known differences" % (
        matched, total, 100.0 * matched / max(total, 1), len(seen_known)))
    for line in unexpected + fixed:
        print("FAIL: " + line)
    return 1 if unexpected or fixed or matched < 0.99 * total else 0


if __name__ == "__main__":
    sys.exit(main())
