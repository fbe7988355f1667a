#!/usr/bin/env python3
"""Holds the arrows of the house: which folder's code may include which, and who may touch the
host file system or Qt.  Prints every include or call that breaks a rule, as FILE:LINE: why, and
exits 1 when there is one.

    scripts/check-layers.py [TREE]      (default: the tree this script lies in)

The rules (README, "How the tree is laid out"):
- modules -> mimelib -> shell/frame -> platform; shell -> shell/frame -> platform.
- An include names the folder of the header ("frame/module.h", "dos/dos.h") unless the header
  sits beside the includer or, in the shell, under the shell's own folder.
- Tests and fuzz targets name the same way: a public header by its folder, any other header not
  beside the includer by its path from the tree's root ("tests/support/sandbox.h",
  "modules/parvel/parvel.h", "shell/shell.h").
- Nothing in platform/ includes system code; only platform/win16/qt/ and platform/conhost/ see Qt.
- Only platform/ touches the host file system: the system's code reaches it through the DOS
  layer, never through host headers or calls of its own.
"""
import os
import re
import sys

# Folders of headers another target may include, by the folder word an include starts with.
PUBLIC = {
    'dos': 'platform/dos/include/dos',
    'win16': 'platform/win16/include/win16',
    'frame': 'shell/frame/include/frame',
    'mimelib': 'mimelib/include/mimelib',
}

# Who may include whose public headers.
ALLOWED = [
    ('platform/dos/', {'dos'}),
    ('platform/', {'dos', 'win16'}),
    ('shell/frame/', {'dos', 'win16', 'frame'}),
    ('mimelib/', {'dos', 'win16', 'frame', 'mimelib'}),
    ('modules/parvel/', {'dos', 'win16', 'frame', 'mimelib'}),
    ('modules/mime/', {'dos', 'win16', 'frame', 'mimelib'}),
    ('modules/', {'dos', 'win16', 'frame'}),
    ('shell/', {'dos', 'win16', 'frame'}),
]

# Folders whose own headers their files may name from the folder's root (the shell's subsystems
# include "shell.h" and "wizard/wizard.h").
TARGET_ROOTS = ['shell/']

QT_FOLDERS = ('platform/win16/qt/', 'platform/conhost/')

# Host file-system headers and calls: the DOS layer's business alone.
HOST_FS_HEADERS = {'sys/stat.h', 'sys/types.h', 'sys/file.h', 'unistd.h', 'fcntl.h', 'dirent.h',
                   'filesystem', 'fstream', 'glob.h', 'ftw.h', 'stdio_ext.h'}
HOST_FS_CALLS = ['fopen', 'freopen', 'open', 'creat', 'stat', 'lstat', 'access', 'remove', 'rename',
                 'unlink', 'mkdir', 'rmdir', 'opendir', 'chdir', 'getcwd', 'tmpnam', 'tempnam',
                 'tmpfile', 'mkstemp', 'realpath', 'truncate']
CALL = re.compile(r'(?<![\w.>:])(?:::)?(' + '|'.join(HOST_FS_CALLS) + r')\s*\(')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
CHECKED = ('platform/', 'shell/', 'mimelib/', 'modules/')
# Tests and fuzz targets: held to the naming of includes alone.
CHECKED_TESTS = ('tests/', 'fuzz/')


def allowed_words(rel):
    for prefix, words in ALLOWED:
        if rel.startswith(prefix):
            return words
    return set()


def code_only(text):
    """The text with comments, strings and character literals blanked, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j))
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def public_path(tree, name):
    """Whether name is a public header named by its folder ("frame/module.h")."""
    first = name.split('/')[0]
    return first in PUBLIC and os.path.exists(os.path.join(tree, os.path.dirname(PUBLIC[first]), name))


def check_test_file(tree, rel):
    """The includes of a test or fuzz target that name no folder."""
    problems = []
    text = open(os.path.join(tree, rel), encoding='utf-8', errors='replace').read()
    here = os.path.dirname(rel)
    for no, line in enumerate(text.split('\n'), 1):
        m = INCLUDE.match(line)
        if not m or m.group(1) != '"':
            continue
        name = m.group(2)
        where = f'{rel}:{no}'
        if os.path.exists(os.path.join(tree, here, name)) or public_path(tree, name):
            continue
        if os.path.isfile(os.path.join(tree, name)):
            root = next((os.path.dirname(d) for d in PUBLIC.values() if name.startswith(d + '/')), None)
            if root:
                problems.append(f'{where}: "{name}" is a public header: include it as "{name[len(root) + 1:]}"')
            continue
        problems.append(f'{where}: "{name}" names no folder: name it from the tree\'s root')
    return problems


def check_file(tree, rel):
    problems = []
    path = os.path.join(tree, rel)
    text = open(path, encoding='utf-8', errors='replace').read()
    here = os.path.dirname(rel)
    words = allowed_words(rel)
    in_platform = rel.startswith('platform/')
    for no, line in enumerate(text.split('\n'), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        kind, name = m.groups()
        first = name.split('/')[0]
        where = f'{rel}:{no}'
        if kind == '<':
            if first in PUBLIC:
                problems.append(f'{where}: <{name}> is a header of ours: include it as "{name}"')
            elif name.startswith('Q') and not rel.startswith(QT_FOLDERS):
                problems.append(f'{where}: <{name}>: only platform/win16/qt and platform/conhost see Qt')
            elif name in HOST_FS_HEADERS and not in_platform:
                problems.append(f'{where}: <{name}>: the host file system is reached through "dos/dos.h"')
            continue
        if os.path.exists(os.path.join(tree, here, name)):
            continue  # beside the includer
        if first in PUBLIC and os.path.exists(os.path.join(tree, os.path.dirname(PUBLIC[first]), name)):
            if first not in words:
                problems.append(f'{where}: "{name}": {here}/ may not include {first}/ headers')
            continue
        if any(rel.startswith(r) and os.path.exists(os.path.join(tree, r, name)) for r in TARGET_ROOTS):
            continue
        problems.append(f'{where}: "{name}" names no folder this code may include from')
    if not in_platform:
        for no, line in enumerate(code_only(text).split('\n'), 1):
            for call in CALL.findall(line):
                problems.append(f'{rel}:{no}: {call}(): the host file system is reached through the DOS layer')
    return problems


def sources(tree, tops):
    """The .cpp and .h files below the folders tops, as paths from the tree, in name order."""
    for top in tops:
        for folder, dirs, files in os.walk(os.path.join(tree, top)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(('.cpp', '.h')):
                    yield os.path.relpath(os.path.join(folder, f), tree)


def main():
    tree = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    problems = []
    for rel in sources(tree, CHECKED):
        problems += check_file(tree, rel)
    for rel in sources(tree, CHECKED_TESTS):
        problems += check_test_file(tree, rel)
    for p in problems:
        print(p)
    if problems:
        print(f'check-layers: {len(problems)} broken rule(s)', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
