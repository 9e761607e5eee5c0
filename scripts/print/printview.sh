#!/bin/sh
# The text print of the tax registers: report.txt, written in this folder by
# the program, to the system's default printer at 12 characters an inch; add
# "-d PRINTER" to name another printer.
exec lp -o cpi=12 -o lpi=6 -- report.txt
