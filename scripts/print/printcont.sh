#!/bin/sh
# The text print of the contract notes on pre-printed stationery: report.txt,
# written in this folder by the program, holds each note laid out for the
# form, line by line, so it goes to the printer as it is (raw), with no
# margin or font of the system's. Add "-d PRINTER" to name the printer that
# holds the stationery.
exec lp -o raw -- report.txt
