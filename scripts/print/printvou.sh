#!/bin/sh
# The text print of the vouchers (30 lines a page) for the companies that
# print their vouchers apart: report.txt, written in this folder by the
# program, to the system's default printer at 12 characters an inch; add
# "-d PRINTER" to name the printer of the vouchers.
exec lp -o cpi=12 -o lpi=6 -- report.txt
