#!/usr/bin/python3
"""Every #include "..." in src/ points down the layers: base <- service <- ui <- app.

A file may include its own layer and those below it, the resource identifiers and the message
catalogue; anything else fails, with the file, the line and the include. Run from the tree's
top, or give it the src directory."""
import pathlib
import re
import sys

ORDER = ["base", "service", "ui", "app"]
# The files outside the layers that a file may include, both in res/: the resource identifiers
# and the message catalogue.
SHARED = {"resource.h", "messages.def"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def check(src):
    faults = []
    files = sorted(p for p in src.glob("*/*") if p.suffix in (".cpp", ".h"))
    if not files:
        faults.append(f"{src}: no source files")
    for path in files:
        layer = path.parent.name
        if layer not in ORDER:
            faults.append(f"{path}: outside the layers {ORDER}")
            continue
        for number, line in enumerate(path.read_text(encoding="latin-1").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target in SHARED:
                continue
            parts = target.split("/")
            if len(parts) != 2 or parts[0] not in ORDER or not (src / target).is_file():
                faults.append(f"{path}:{number}: #include \"{target}\" names no file of a layer")
            elif ORDER.index(parts[0]) > ORDER.index(layer):
                faults.append(f"{path}:{number}: {layer} includes \"{target}\", a layer above it")
    return faults


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    faults = check(src)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        sys.exit(1)
    print(f"layers: every include in {src}/ points down {' <- '.join(ORDER)}")


if __name__ == "__main__":
    main()
