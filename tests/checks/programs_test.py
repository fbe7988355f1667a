#!/usr/bin/env python3
"""The shipped programs hold nothing of the test seam and no path of the tree they were built in.

    programs_test.py --seam LIBRARY [--tree DIR...] PROGRAM...

A program fails when it holds a symbol the seam library defines, a symbol that names the seam,
or, anywhere in the file (debug information too), the path of a tree folder.
"""
import argparse
import os
import re
import subprocess
import sys

NM_LINE = re.compile(r'^\s*[0-9a-fA-F]*\s+(\w)\s+(.+)$')
SEAM_NAME = re.compile(r'win16_test|seam', re.IGNORECASE)


def symbols(path, *options):
    """(type, demangled name) of every symbol nm lists."""
    out = subprocess.run(['nm', '-C', *options, path], capture_output=True, text=True, check=True).stdout
    return [(m.group(1), m.group(2)) for m in map(NM_LINE.match, out.splitlines()) if m]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--seam', required=True)
    ap.add_argument('--tree', action='append', default=[])
    ap.add_argument('programs', nargs='+')
    args = ap.parse_args()

    # What the seam gives its users: its own functions and data, not the library code it shares.
    seam = {name for kind, name in symbols(args.seam, '--defined-only') if kind in 'TDBR'}
    if not seam:
        print(f'{args.seam}: no symbols of its own: nothing to compare with')
        return 1
    trees = set()
    for t in args.tree:
        trees |= {os.path.abspath(t), os.path.realpath(t)}

    failures = 0
    for program in args.programs:
        held = symbols(program)
        if not held:
            print(f'{program}: no symbol table: the seam cannot be looked for')
            failures += 1
        for kind, name in held:
            if name in seam or SEAM_NAME.search(name):
                print(f'{program}: seam symbol {kind} {name}')
                failures += 1
        text = subprocess.run(['strings', '-a', program], capture_output=True, text=True, check=True).stdout
        for line in text.splitlines():
            for tree in trees:
                if tree in line:
                    print(f'{program}: names the tree {tree}: {line}')
                    failures += 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
