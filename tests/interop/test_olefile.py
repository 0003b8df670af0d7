#!/usr/bin/python3
"""Containers written by our workbook writer, read back by olefile and by our
reader with the same bytes; a workbook stream (made by xlwt) in our container
for each layout, read by xlrd; and, over the shared corpus, our reader's
"Workbook" stream equal to olefile's wherever both read one.

Usage: test_olefile.py PATH_TO_gridmont   (exit 77 when olefile is missing)
"""
import os
import random
import subprocess
import sys
import tempfile

try:
    import olefile
except ImportError:
    print("python3-olefile is missing: skipped")
    sys.exit(77)

SIZES = [1, 4095, 4096, 125 * 512, 13841 * 512]


def main():
    gridmont = os.path.abspath(sys.argv[1])
    tool = os.path.join(os.path.dirname(gridmont), "gridmont_container_tool")
    if not os.access(tool, os.X_OK):
        print("missing helper", tool)
        return 1
    failures = 0
    rng = random.Random(20261215)
    with tempfile.TemporaryDirectory() as tmp:
        stream_path = os.path.join(tmp, "stream.bin")
        xls = os.path.join(tmp, "book.xls")
        back = os.path.join(tmp, "back.bin")
        for size in SIZES:
            data = rng.randbytes(size)
            with open(stream_path, "wb") as f:
                f.write(data)
            subprocess.run([tool, "write", stream_path, xls], check=True)
            problems = []
            if os.path.getsize(xls) % 512:
                problems.append("file size %d is not whole sectors" % os.path.getsize(xls))
            # Strict: any defect olefile would only warn about is an error here.
            ole = olefile.OleFileIO(xls, raise_defects=olefile.DEFECT_INCORRECT)
            if ole.listdir(streams=True, storages=True) != [["Workbook"]]:
                problems.append("entries %r" % ole.listdir(streams=True, storages=True))
            if ole.get_size("Workbook") != size:
                problems.append("olefile size %d" % ole.get_size("Workbook"))
            if ole.openstream("Workbook").read() != data:
                problems.append("olefile read other bytes")
            ole.close()
            subprocess.run([tool, "read", xls, back], check=True)
            with open(back, "rb") as f:
                if f.read() != data:
                    problems.append("our reader read other bytes")
            probe = subprocess.run([gridmont, "probe", xls], capture_output=True, text=True)
            if probe.returncode != 0 or not probe.stdout.endswith("\tExcel 97 or higher\n"):
                problems.append("probe said %r" % probe.stdout)
            print("stream of %9d bytes: %s" % (size, "; ".join(problems) or "ok"))
            failures += bool(problems)

        failures += check_xlrd(tool, tmp)
        failures += compare_corpus(tool, back)
    return 1 if failures else 0


def check_xlrd(tool, tmp):
    """xlwt's Workbook stream of a small sheet, moved into our container: in
    the mini stream (trailing padding cut), in regular sectors, and grown by
    junk after its last EOF to the size that needs a DIFAT. xlrd must find
    the same cells in each."""
    try:
        import io
        import xlrd
        import xlwt
    except ImportError:
        print("xlrd or xlwt missing: workbook check skipped")
        return 0
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Data")
    for r in range(3):
        for c in range(100):
            ws.write(r, c, r * 100 + c)
    buf = io.BytesIO()
    wb.save(buf)
    stream = olefile.OleFileIO(buf.getvalue()).openstream("Workbook").read()
    # xlwt pads the stream to 4096 bytes; the EOF record is 0A 00 00 00.
    core = stream.rstrip(b"\0") + b"\0\0\0"
    variants = {
        "mini stream": core,
        "regular sectors": core + bytes(5000),
        "DIFAT": core + bytes(13841 * 512 - len(core)),
    }
    failures = 0
    for name, data in variants.items():
        src = os.path.join(tmp, "xlwt.bin")
        xls = os.path.join(tmp, "xlwt.xls")
        with open(src, "wb") as f:
            f.write(data)
        subprocess.run([tool, "write", src, xls], check=True)
        try:
            sheet = xlrd.open_workbook(xls).sheet_by_index(0)
            ok = (sheet.name, sheet.nrows, sheet.ncols, sheet.cell_value(2, 99)) == ("Data", 3, 100, 299.0)
            what = "ok" if ok else "other cells"
        except Exception as e:  # xlrd refuses the container
            ok, what = False, "xlrd: %s" % e
        print("xlrd, workbook of %8d bytes (%s): %s" % (len(data), name, what))
        failures += not ok
    return failures


def compare_corpus(tool, back):
    shared = os.environ.get("GRIDMONT_SHARED_DIR", "")
    corpus = os.path.join(shared, "corpus")
    if not shared or not os.path.isdir(corpus):
        print("no corpus: comparison skipped")
        return 0
    same = differ = refused = 0
    for name in sorted(os.listdir(corpus)):
        if not name.endswith(".xls"):
            continue
        path = os.path.join(corpus, name)
        try:
            ole = olefile.OleFileIO(path)
            # Exact name, as our reader matches it (olefile ignores case).
            if ["Workbook"] not in ole.listdir() or ole.get_type("Workbook") != olefile.STGTY_STREAM:
                continue
            theirs = ole.openstream("Workbook").read()
        except Exception:
            continue
        if subprocess.run([tool, "read", path, back], stderr=subprocess.DEVNULL).returncode != 0:
            refused += 1
            print("  our reader refuses", name)
            continue
        with open(back, "rb") as f:
            ours = f.read()
        if ours == theirs:
            same += 1
        else:
            differ += 1
            print("  DIFFERENT Workbook stream:", name)
    print("corpus: %d Workbook streams equal to olefile's, %d different, %d refused by us" % (same, differ, refused))
    return differ


if __name__ == "__main__":
    sys.exit(main())
