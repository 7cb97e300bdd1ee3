#!/usr/bin/env python3
"""Installs a build into a scratch prefix with `cmake --install` and checks what lands there:
exactly the expected files; qvrn runs from the prefix and finds its lists; the manual page
renders without warnings; the bash completion completes; the menu entry passes
desktop-file-validate; the icons have their sizes.

usage: check_install.py BUILD_FOLDER
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
LISTS = ["first_names", "last_names", "cities", "countries", "street_names", "companies"]


def expected_files(gui):
    files = {"bin/qvrn", "share/man/man1/qvrn.1", "share/bash-completion/completions/qvrn",
             "share/quorvane/lists/SOURCES.md", "share/quorvane/lists/LICENSE.faker-js"}
    files.update("share/quorvane/lists/%s.txt" % name for name in LISTS)
    if gui:
        files.update({"bin/quorvane", "share/applications/quorvane.desktop",
                      "share/icons/hicolor/scalable/apps/quorvane.svg"})
        files.update("share/icons/hicolor/%dx%d/apps/quorvane.png" % (s, s) for s in ICON_SIZES)
    return files


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    build = os.path.abspath(argv[1])
    gui = os.path.exists(os.path.join(build, "quorvane"))
    faults = []
    with tempfile.TemporaryDirectory(prefix="quorvane-install-") as prefix:
        r = run(["cmake", "--install", build, "--prefix", prefix])
        if r.returncode != 0:
            print("check_install: cmake --install failed:\n" + r.stdout + r.stderr)
            return 1
        found = set()
        for root, _, names in os.walk(prefix):
            found.update(os.path.relpath(os.path.join(root, n), prefix) for n in names)
        expected = expected_files(gui)
        for f in sorted(expected - found):
            faults.append("not installed: " + f)
        for f in sorted(found - expected):
            faults.append("installed but not expected: " + f)

        # qvrn from the prefix, away from the build: its lists come from <prefix>/share.
        qvrn = os.path.join(prefix, "bin", "qvrn")
        r = run([qvrn, "-n", "3", "--seed", "1", "-c", "city=%%LIST:cities%%", "--eol", "unix"],
                cwd=prefix)
        if r.returncode != 0 or len(r.stdout.splitlines()) != 4:
            faults.append("installed qvrn -n 3 with a built-in list: exit %d\n%s%s"
                          % (r.returncode, r.stdout, r.stderr))

        man = os.path.join(prefix, "share", "man", "man1", "qvrn.1")
        if shutil.which("man"):
            r = run(["man", "--warnings", "-l", man], env=dict(os.environ, MANWIDTH="80",
                                                                MAN_KEEP_FORMATTING="0"))
            if r.returncode != 0 or r.stderr.strip() or "qvrn - generate rows" not in r.stdout:
                faults.append("man -l qvrn.1: exit %d\n%s" % (r.returncode, r.stderr))
        else:
            faults.append("man is missing: the manual page was not rendered")

        completion = os.path.join(prefix, "share", "bash-completion", "completions", "qvrn")
        script = ('source "$1"; COMP_WORDS=(qvrn --sql-q); COMP_CWORD=1; _qvrn; '
                  'echo "${COMPREPLY[*]}"; COMP_WORDS=(qvrn --eol ""); COMP_CWORD=2; _qvrn; '
                  'echo "${COMPREPLY[*]}"')
        r = run(["bash", "-c", script, "bash", completion])
        if r.stdout.splitlines() != ["--sql-quotes", "windows unix"]:
            faults.append("bash completion: %r %s" % (r.stdout, r.stderr))

        if gui:
            desktop = os.path.join(prefix, "share", "applications", "quorvane.desktop")
            if shutil.which("desktop-file-validate"):
                r = run(["desktop-file-validate", desktop])
                if r.returncode != 0 or r.stdout.strip() or r.stderr.strip():
                    faults.append("desktop-file-validate: " + r.stdout + r.stderr)
            else:
                faults.append("desktop-file-validate is missing (scripts/install-deps.sh "
                              "installs desktop-file-utils): the menu entry was not checked")
            for s in ICON_SIZES:
                png = os.path.join(prefix, "share/icons/hicolor/%dx%d/apps/quorvane.png" % (s, s))
                if os.path.exists(png) and png_size(png) != (s, s):
                    faults.append("%s is %s, not %dx%d" % (png, png_size(png), s, s))

    for f in faults:
        print("check_install: " + f)
    if not faults:
        print("check_install: %d files installed as expected" % len(expected))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
