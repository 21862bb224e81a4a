#!/usr/bin/env python3
"""Fails when a build's command table is not the game's bytes.

  check_command_table.py DUMP_PROGRAM COMMAND_TABLE_SOURCE

The names of the rows of the source (UTF-8) are converted to CP932 with
iconv, as the game's compiler converts them; the program prints the table
it was built with. Every id must carry the same bytes, and be found by
name.
"""
import re
import subprocess
import sys

program, source = sys.argv[1], sys.argv[2]
rows = re.findall(r'^\s*\{(\w+), "([^"\\]*)"', open(source, encoding="utf-8").read(), re.M)
if len(rows) < 100:
    sys.exit("check_command_table: only %d rows found in %s" % (len(rows), source))
names = "\n".join(name for _, name in rows).encode("utf-8")
cp932 = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], input=names, stdout=subprocess.PIPE, check=True).stdout
# Rows named by a constant are compared by their name alone.
want = {}
for (i, _), b in zip(rows, cp932.split(b"\n")):
    want[int(i) if i.isdigit() else "name " + b.hex()] = b.hex()
have = {}
found = {}
for line in subprocess.run([program], stdout=subprocess.PIPE, check=True).stdout.decode().splitlines():
    i, hexname, ok = line.split(" ")
    key = int(i) if int(i) in want else "name " + hexname
    have[key] = hexname
    found[key] = ok == "1"
bad = 0
for i in sorted(set(want) | set(have), key=str):
    if want.get(i) != have.get(i) or not found.get(i, False):
        bad += 1
        if bad <= 10:
            print("command %s: built %s, game %s, found by name: %s" % (i, have.get(i), want.get(i), found.get(i)))
print("%d commands, %d differ from the game's bytes" % (len(want), bad))
sys.exit(1 if bad else 0)
