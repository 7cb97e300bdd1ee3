#!/usr/bin/env python3
"""Checks that each layer under src/ includes only its own headers and those of the layers it
is built on, that the libraries of the outer layers (Qt, the database clients, the option
parser) stay in the layers that link them, and that the build (the links of the layer libraries
in src/CMakeLists.txt) follows the same order. A project include is one in quotes or in angle
brackets that names a layer folder ("run/X.h", <run/X.h>); a path with ".." counts by the
folder it lands in.

usage: check_layers.py [SRC_FOLDER]     (default: the src/ folder of this repository)

Prints one line per fault (file:line: what is wrong) and exits 1 when there is one.
"""

import os
import re
import sys

# Each layer and the layers it is built on. A layer may use every layer below these too (rtl
# is below everything). The build's links in src/CMakeLists.txt are checked against this order:
# a layer library may link only layers below it, and both name the same layers. The window
# layers form one library over the whole engine; inside it the viewer is built on the widgets
# of ui/ and the main window on both. A new folder under src/ needs its line here.
LAYERS = {
    "rtl": [],
    "containers": ["rtl"],
    "generator": ["rtl"],
    "textio": ["rtl"],
    "progress": ["rtl"],
    "settings": ["containers", "rtl"],
    "profile": [],
    "run": ["generator", "textio", "progress", "settings", "profile"],
    "db": ["run"],
    "dataset": ["db", "run"],
    "infer": ["dataset", "db", "profile"],
    "cli": ["infer", "dataset", "db", "run"],
    "ui": ["run"],
    "viewer": ["ui"],
    "mainwindow": ["ui", "viewer", "infer", "dataset", "db"],
    "app": ["mainwindow", "viewer"],
}

# System headers that belong to one library, and the layers that link it.
WINDOW_LAYERS = {"ui", "viewer", "mainwindow", "app"}
LIBRARY_HEADERS = [
    (re.compile(r"Q[A-Za-z]*(/.*)?$"), "Qt", WINDOW_LAYERS),
    (re.compile(r"sqlite3\.h$"), "SQLite", {"db"}),
    (re.compile(r"(libpq-fe|libpq/.*|pg_config.*)\.h$"), "libpq", {"db"}),
    (re.compile(r"CLI/"), "CLI11", {"cli"}),
    (re.compile(r"toml\+\+/"), "toml++", {"dataset"}),
    (re.compile(r"(zlib|zstd)\.h$"), "zlib/libzstd", {"rtl"}),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".in")


def below(layer):
    """Every layer LAYER may include, itself included."""
    seen, todo = {layer}, list(LAYERS[layer])
    while todo:
        l = todo.pop()
        if l not in seen:
            seen.add(l)
            todo.extend(LAYERS[l])
    return seen


def included_layer(src, path, target):
    """The layer a quoted include of TARGET in PATH names, or None when it is no layer."""
    if "/" not in target:
        return os.path.relpath(path, src).split(os.sep)[0]  # beside the including file
    if target.startswith("."):
        resolved = os.path.normpath(os.path.join(os.path.dirname(path), target))
        rel = os.path.relpath(resolved, src)
        return None if rel.startswith("..") else rel.split(os.sep)[0]
    # "rtl/../run/X.h" is found through the include folder src/: its layer is where it lands.
    rel = os.path.normpath(target)
    return None if rel.startswith("..") else rel.split(os.sep)[0]


# The build's targets that hold layers: quorvane_<layer> for each engine layer, the command,
# the window library (ui, viewer and mainwindow in one) and the start-up library.
BUILT_AS = {"qvrn": "cli", "quorvane_ui": "ui", "quorvane_app": "app"}
LINKS = re.compile(r"\b(quorvane_layer|target_link_libraries)\s*\(([^)]*)\)")


def build_links(cmake_text):
    """The layers each layer target of the build links, as {layer: set of layers}, and the
    layers the build makes that LAYERS does not name."""
    text = re.sub(r"#[^\n]*", "", cmake_text)
    raw, links_unknown = {}, []
    for command, args in LINKS.findall(text):
        words = [w for w in args.split() if w not in ("PUBLIC", "PRIVATE", "INTERFACE")]
        if not words:
            continue
        if command == "quorvane_layer" and words[0] not in LAYERS:
            links_unknown.append(words[0])
        target = words[0] if command == "target_link_libraries" else "quorvane_" + words[0]
        raw.setdefault(target, set()).update(words[1:])
    def layer_of(target):
        if target in BUILT_AS:
            return BUILT_AS[target]
        name = target[len("quorvane_"):] if target.startswith("quorvane_") else None
        return name if name in LAYERS else None
    def layers_in(target, seen):
        # A library that is no layer (quorvane_core) stands for the layers it gathers.
        if layer_of(target):
            return {layer_of(target)}
        if target in seen or target not in raw:
            return set()
        seen.add(target)
        return set().union(*(layers_in(t, seen) for t in raw[target]))
    links = {}
    for target, linked in raw.items():
        layer = layer_of(target)
        if layer:
            links.setdefault(layer, set()).update(
                *(layers_in(t, set()) for t in linked))
    return links, links_unknown


def check_build(src):
    """The places where src/CMakeLists.txt and LAYERS disagree about the order."""
    path = os.path.join(src, "CMakeLists.txt")
    if not os.path.isfile(path):
        return []
    with open(path, encoding="utf-8") as f:
        links, unknown = build_links(f.read())
    where = "src/CMakeLists.txt: "
    faults = [where + "builds a layer %s that LAYERS of %s does not name"
              % (layer, os.path.basename(__file__)) for layer in unknown]
    window = {"viewer", "mainwindow"}  # built inside the ui library
    for layer in sorted(set(LAYERS) - set(links) - window):
        faults.append(where + "builds no layer %s, which LAYERS of %s names"
                      % (layer, os.path.basename(__file__)))
    for layer in sorted(links):
        # The window library holds ui, viewer and mainwindow: it links what any of them is
        # built on (each file's includes are still held to its own layer).
        allowed = below(layer) | (set().union(*(below(w) for w in window)) | window
                                  if layer == "ui" else set())
        for linked in sorted(links[layer] - allowed):
            faults.append(where + "%s links %s, which LAYERS does not put below %s"
                          % (layer, linked, layer))
    return faults


def check(src):
    """The faults of the tree under SRC, as 'file:line: text' strings."""
    faults = []
    for name in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, name)) and name not in LAYERS:
            faults.append("src/%s: a folder that is no layer; give it its place in LAYERS "
                          "of %s" % (name, os.path.basename(__file__)))
    for layer in sorted(l for l in LAYERS if os.path.isdir(os.path.join(src, l))):
        allowed = below(layer)
        for root, _, files in os.walk(os.path.join(src, layer)):
            for f in sorted(files):
                if not f.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(root, f)
                shown = "src/" + os.path.relpath(path, src)
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        kind, target = m.groups()
                        where = "%s:%d: " % (shown, number)
                        if kind == "<":
                            for pattern, library, layers in LIBRARY_HEADERS:
                                if pattern.match(target) and layer not in layers:
                                    faults.append(where + "<%s> is %s, which only %s use" %
                                                  (target, library, ", ".join(sorted(layers))))
                            # <layer/...> finds the project's header as "layer/..." does.
                            if "/" not in target or \
                                    os.path.normpath(target).split(os.sep)[0] not in LAYERS:
                                continue
                        to = included_layer(src, path, target)
                        if to not in LAYERS:
                            faults.append(where + '"%s" is in no layer' % target)
                        elif to not in allowed:
                            faults.append(where + '%s includes "%s": %s is not below %s' %
                                          (layer, target, to, layer))
    return faults + check_build(src)


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
    faults = check(os.path.abspath(src))
    for f in faults:
        print(f)
    if faults:
        print("check_layers: %d fault(s) against the layer order" % len(faults))
        return 1
    print("check_layers: every layer includes only itself and the layers below it, and the "
          "build links them in the same order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
