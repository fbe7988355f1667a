#!/usr/bin/env python3
"""The layer check on a small tree: clean, it passes; each planted violation fails it, named."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(__file__), '..', '..', 'scripts', 'check-layers.py')

CLEAN = {
    'platform/dos/include/dos/dos.h': '',
    'platform/win16/include/win16/windows.h': '#include "dos/dos.h"\n',
    'platform/win16/qt/window.cpp': '#include <QWidget>\n#include <sys/stat.h>\n',
    'shell/frame/include/frame/module.h': '#include "helpers.h"\n',
    'shell/frame/include/frame/helpers.h': '',
    'shell/frame/module.cpp': '#include "frame/module.h"\n#include "dos/dos.h"\n',
    'mimelib/include/mimelib/part.h': '#include "frame/module.h"\n',
    'mimelib/part.cpp': '#include "mimelib/part.h"\n',
    'modules/parvel/parvel.h': '#include "mimelib/part.h"\n',
    'modules/parvel/parvel.cpp': '#include "parvel.h"\nFILE *f = dos_fopen("a", "r"); // fopen("b")\n',
    'modules/uu/ozt.cpp': '#include "frame/module.h"\n#include "win16/windows.h"\nconst char *s = "remove(x)";\n',
    'shell/shell.h': '',
    'shell/wizard/wizard.h': '',
    'shell/wizard/wizard.cpp': '#include "shell.h"\n#include "wizard.h"\n#include "frame/helpers.h"\n',
    'tests/support/sandbox.h': '',
    'tests/uu/uu_test.h': '',
    'tests/uu/uu_test.cpp': '#include "uu_test.h"\n#include "tests/support/sandbox.h"\n#include "frame/module.h"\n'
                            '#include "modules/parvel/parvel.h"\n#include <sys/stat.h>\n#include <QWidget>\n',
    'fuzz/support/fuzz_input.h': '',
    'fuzz/shell/detect.cpp': '#include "fuzz/support/fuzz_input.h"\n#include "shell/wizard/wizard.h"\n',
}

# (file, text, what the report must say)
PLANTED = [
    ('platform/dos/bad.cpp', '#include "frame/module.h"\n', 'may not include frame/'),
    ('platform/win16/console/bad.cpp', '#include <QString>\n', 'see Qt'),
    ('modules/uu/bad.cpp', '#include "shell.h"\n', 'names no folder'),
    ('modules/uu/bad.cpp', '#include "module.h"\n', 'names no folder'),
    ('modules/uu/bad.cpp', '#include "mimelib/part.h"\n', 'may not include mimelib/'),
    ('modules/uu/bad.cpp', '#include <sys/stat.h>\n', 'host file system'),
    ('modules/uu/bad.cpp', '#include <dos/dos.h>\n', 'include it as "dos/dos.h"'),
    ('modules/uu/bad.cpp', 'int f() { return stat("x", 0); }\n', 'stat(): the host file system'),
    ('mimelib/bad.cpp', '#include <QFile>\n', 'see Qt'),
    ('shell/frame/bad.cpp', '#include "mimelib/part.h"\n', 'may not include mimelib/'),
    ('shell/bad.cpp', 'void f() { ::remove("x"); }\n', 'remove(): the host file system'),
    ('tests/uu/bad.cpp', '#include "sandbox.h"\n', 'names no folder'),
    ('tests/shell/wizard/bad.cpp', '#include "shell.h"\n', 'names no folder'),
    ('fuzz/parvel/bad.cpp', '#include "parvel.h"\n', 'names no folder'),
    ('fuzz/shell/bad.cpp', '#include "support/fuzz_input.h"\n', 'names no folder'),
    ('tests/frame/bad.cpp', '#include "shell/frame/include/frame/module.h"\n', 'include it as "frame/module.h"'),
]


def write_tree(root, extra=None):
    files = dict(CLEAN)
    if extra:
        files[extra[0]] = extra[1]
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)


def check(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        write_tree(root)
        r = check(root)
        if r.returncode != 0:
            print('clean tree refused:\n' + r.stdout)
            failures += 1
    for rel, text, said in PLANTED:
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, (rel, text))
            r = check(root)
            if r.returncode != 1 or rel not in r.stdout or said not in r.stdout:
                print(f'{rel} {text.strip()!r}: expected a report with {said!r}, got {r.returncode}:\n{r.stdout}')
                failures += 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
