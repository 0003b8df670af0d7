#!/usr/bin/python3
"""Writes a small styled BIFF8 workbook (python3-xlwt) for screenshots and
demonstrations: a merged title, a bold filled heading row, numbers, dates and
amounts with borders, a second sheet. Usage: sample_workbook.py OUT.xls"""
import datetime
import sys

import xlwt

book = xlwt.Workbook()
sheet = book.add_sheet("Sales 1998")
title = xlwt.easyxf("font: bold on, height 280, colour dark_blue; align: horiz centre")
head = xlwt.easyxf("font: bold on, colour white; pattern: pattern solid, fore_colour dark_blue;"
                   " borders: bottom thin; align: horiz centre")
text = xlwt.easyxf("borders: left thin, right thin, bottom hair")
number = xlwt.easyxf("borders: left thin, right thin, bottom hair", num_format_str="#,##0")
money = xlwt.easyxf("borders: left thin, right thin, bottom hair", num_format_str="$#,##0.00")
date = xlwt.easyxf("borders: left thin, right thin, bottom hair", num_format_str="dd/mm/yyyy")
total = xlwt.easyxf("font: bold on; pattern: pattern solid, fore_colour light_yellow; borders: top double")
wrap = xlwt.easyxf("align: wrap on, vert top; font: italic on")

sheet.write_merge(0, 0, 0, 4, "Regional sales, first quarter 1998", title)
for col, name in enumerate(["Region", "Units", "Amount", "Shipped", "Note"]):
    sheet.write(2, col, name, head)
rows = [
    ("North", 1250, 18437.5, datetime.date(1998, 1, 12), ""),
    ("South", 980, 14210.0, datetime.date(1998, 1, 19), "New dealer in Lyon"),
    ("East", 1432, 21480.75, datetime.date(1998, 2, 2), ""),
    ("West", 765, 11092.5, datetime.date(1998, 2, 16), "Late delivery"),
    ("Central", 1108, 16620.0, datetime.date(1998, 3, 3), ""),
    ("Export", 512, 9216.0, datetime.date(1998, 3, 24), "Two containers, customs cleared in March"),
]
for i, (region, units, amount, shipped, note) in enumerate(rows, start=3):
    sheet.write(i, 0, region, text)
    sheet.write(i, 1, units, number)
    sheet.write(i, 2, amount, money)
    sheet.write(i, 3, shipped, date)
    sheet.write(i, 4, note, text)
last = 3 + len(rows)
sheet.write(last, 0, "Total", total)
sheet.write(last, 1, xlwt.Formula("SUM(B4:B%d)" % last), total)
sheet.write(last, 2, xlwt.Formula("SUM(C4:C%d)" % last), total)
sheet.write_merge(last + 2, last + 3, 0, 2, "Figures as reported by the regional offices; amounts in dollars.", wrap)
sheet.col(0).width = 256 * 14
sheet.col(2).width = 256 * 14
sheet.col(3).width = 256 * 12
sheet.col(4).width = 256 * 30

other = book.add_sheet("Contacts")
for col, name in enumerate(["Name", "Office", "Phone"]):
    other.write(0, col, name, head)
for i, row in enumerate([("A. Martin", "North", "555-0101"), ("B. Keller", "South", "555-0144"),
                         ("C. Novak", "East", "555-0190")], start=1):
    for col, value in enumerate(row):
        other.write(i, col, value)
book.save(sys.argv[1])
