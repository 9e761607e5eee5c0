#!/bin/sh
# The text print of the reports: the program has just written the report as
# report.txt in this folder (the operator's own folder in a shared program
# folder) and runs this batch there, telling the operator how it ended and
# its last line (lp's request id, or why it failed). It sends the report to
# the system's default printer (lp, from Debian's cups-client) at 12
# characters an inch, 6 lines an inch; add "-d PRINTER" to name another
# printer of the system.
exec lp -o cpi=12 -o lpi=6 -- report.txt
