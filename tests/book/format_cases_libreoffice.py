#!/usr/bin/python3
"""What LibreOffice Calc shows for number format codes: writes one workbook
with a cell per (code, value) case (python3-xlwt), converts it with
`soffice --headless --convert-to csv` ("as shown", en-US) and prints the
table of tests/book/FormatCodeTest.cpp (FormatCase rows), so the expected
texts there are LibreOffice's, recorded once.

Usage: tests/book/format_cases_libreoffice.py > /tmp/cases.inc
Installs libreoffice-calc (and python3-xlwt) with apt-get when missing.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

# (code, value). Values are numbers unless given as str.
CASES = [
    # General and plain digits
    ("General", 1234.5), ("General", -0.25), ("General", 1e20), ("General", 0.000012), ("0", 1234.5), ("0", 2.5),
    ("0", -0.4), ("0.00", 1.005), ("0.00", -0.001), ("00000", 123), ("#", 0), ("#.##", 5), (".00", 12.5),
    ("#,##0", 1234567), ("#,##0.00", -1234.5), ("#,###", 0), ("0,000", 5), ("#,##0.000", 0.0005),
    ("000-00-0000", 123456789), ("#,##0,", 25051542.18), ("0.0,,", 1234567890), ("#,##0,\"K\"", 1234567),
    # percent, scientific
    ("0%", 0.125), ("0.000%", 0.1234567), ("0.0%", -0.05), ("0.00E+00", 12345), ("0.00E+00", 0.00012),
    ("0.00E+00", 0), ("##0.0E+0", 12345), ("##0.0E+0", 0.0012345), ("0.0E-00", 12345), ("0.00e+00", 1e100),
    ("00.00E+00", 12345), ("#E+0", 0),
    # fractions
    ("# ?/?", 1.5), ("# ?/?", 2.75), ("# ??/??", 0.3333), ("# ??/??", 3.14159), ("?/?", 1.25), ("# ?/8", 2.3),
    ("# ??/16", 0.6), ("# ?/?", 3), ("# ?/?", 0), ("0 ?/?", 0.5), ("# ?/?", -1.5), ("# ???/???", 0.123),
    ("# ?/10", 1234.5678), ("# ?/100", 0.3), ("?/10", 2.675), ("# ??/20 \"in\"", 3.14159265358979),
    ("# ?/105", -1234.5678), ("0 0/0", 7),
    # sections, colours, conditions, literals
    ("0.00;[Red]-0.00", -12.3), ("0.00;(0.00)", -12.3), ("0;(0);\"zero\"", 0), ("0;(0);\"zero\"", -7),
    ("[Red]0.00", 3), ("[Color10]0", 3), ("\"Total: \"0.00", 12.5), ("0\" kg\"", 12), ("\\$#,##0", 1234),
    ("[>=1000]#,##0,\"K\";0", 123456), ("[>=1000]#,##0,\"K\";0", 999), ("[<0]\"neg\";\"pos\"", -5),
    ("[<0]\"neg\";\"pos\"", 5), ("[>100]0;[<-100]-0;0.0", 50), ("[>100]0;[<-100]0;0.0", -150),
    ("[=1]\"one\";0", 1), ("0;-0;;@", 0), ("_(0_)", 5), ("_(0_);(0)", -5),
    ("#,##0.00_);(#,##0.00)", -1234.5), ("_(\"\u20ac\"* #,##0.00_);_(\"\u20ac\"* (#,##0.00);_(\"\u20ac\"* \"-\"??_);_(@_)", 0),
    ("_(\"\u20ac\"* #,##0.00_);_(\"\u20ac\"* (#,##0.00);_(\"\u20ac\"* \"-\"??_);_(@_)", -1234.5), ("0*-", 5),
    ("[<0]0;0", -5), ("[>=0]0;0", -5), ("[<-10]0;[<0]0.0;0", -5), ("[<-10]0;[<0]0.0;0", -20),
    ("[Blue][>=25]0;[Red][<=-25]0;0", -30), ("[Blue][>=25]0;[Red][<=-25]0;0", -3), ("0.0,", 1234),
    ("[$\u20ac-407] #,##0.00", 1234.5), ("#,##0.00 [$\u20ac-407]", -1234.5), ("[$$-409]#,##0.00", 12),
    ("[$-409]0.00", 12), ("\"$\"General", 12.5), ("General;General;\"zero\"", 0),
    # a code that names its locale shows that locale's separators
    ("[$-1010c0a]#,##0.00;-#,##0.00", 1234.5678), ("[$-C0A]#,##0.00", -1234567.5), ("[$-407]0.00%", 0.12345),
    ("[$-40C]#,##0.00", 1234567.891), ("[$-807]#,##0.00", 1234.5), ("[$-80A]#,##0.00", 1234.5),
    ("[$-419]# ?/?", 1234.5), ("[$-C0A]hh:mm:ss.00", 0.5000123),
    # text sections
    ("@", "abc"), ("\"Name: \"@", "abc"), ("0;0;0;\"<\"@\">\"", "abc"), ("0.00", "abc"),
    # dates and times (serials after 1 March 1900, where the two programs agree)
    ("d/m/yyyy", 39448.75), ("dd/mm/yy", 39448), ("d-mmm-yy", 39448), ("dddd, mmmm dd, yyyy", 43101),
    ("ddd d mmm", 43101), ("mmmmm yy", 43101), ("yyyy-mm-dd", 2958465), ("mmm d, yyyy", 44203),
    ("dd\\.mm\\.yyyy", 44203), ("m/d/yyyy h:mm", 44203.5), ("h:mm AM/PM", 0.75), ("h:mm:ss AM/PM", 0.0006944444),
    ("h:mm a/p", 0.25), ("hh:mm:ss", 0.999999), ("h:mm", 0.4999), ("hh:mm:ss.000", 0.5000123),
    ("mm:ss.0", 0.00001), ("[h]:mm:ss", 1.5), ("[mm]:ss", 0.0625), ("[ss]", 0.01), ("[h]:mm", 2.25),
    ("yyyy-mm-dd hh:mm:ss", 44203.99999), ("mm/dd/yyyy", 367), ("d mmmm yyyy", 73051),
    ("dd/mm/yyyy", -1), ("[h]:mm:ss", -0.5), ("0.00;-0.00;0.00;@", "text"), ("0;-0", -0.4),
]


def ensure_tools():
    missing = []
    if not shutil.which("soffice"):
        missing.append("libreoffice-calc")
    try:
        import xlwt  # noqa: F401
    except ImportError:
        missing.append("python3-xlwt")
    if missing:
        subprocess.run(["apt-get", "install", "-y", "--no-install-recommends"] + missing, check=True,
                       stdout=sys.stderr)


def write_book(path):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Cases")
    sheet.col(0).width = 256 * 60
    styles = {}
    for row, (code, value) in enumerate(CASES):
        style = styles.get(code)
        if style is None:
            style = styles[code] = xlwt.easyxf(num_format_str=code)
        sheet.write(row, 0, value, style)
    book.save(path)


def shown_texts(xls, outdir):
    filt = "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true,false,false"
    subprocess.run(["soffice", "--headless", "--convert-to", filt, "--outdir", outdir, xls], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(outdir, "cases.csv"), encoding="utf-8") as f:
        return [row[0] if row else "" for row in csv.reader(f)]


def cpp(s):
    return 'R"(' + s + ')"'


def main():
    ensure_tools()
    with tempfile.TemporaryDirectory() as tmp:
        xls = os.path.join(tmp, "cases.xls")
        write_book(xls)
        texts = shown_texts(xls, tmp)
    texts += [""] * (len(CASES) - len(texts))
    for (code, value), text in zip(CASES, texts):
        v = "Value{std::string(%s)}" % cpp(value) if isinstance(value, str) else "Value{%r}" % float(value)
        print("    {%s, %s, %s}," % (cpp(code), v, cpp(text)))


if __name__ == "__main__":
    main()
