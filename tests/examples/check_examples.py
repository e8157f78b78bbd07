#!/usr/bin/env python3
"""The README's scripts are the files under examples/ that the end-to-end cases run.

A fenced block of the README whose nearest line above names `examples/NAME` must hold that
file's text exactly (a .cmd file has Windows line ends; the README has none). Every file under
examples/ must be shown so once, so that neither can change without the other.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
NAMED = re.compile(r"`examples/([^`]+)`")


def readme_blocks(text):
    """(line number, name, block text) for each fenced block named by the line above it."""
    lines = text.split("\n")
    blocks = []
    i = 0
    while i < len(lines):
        if not lines[i].startswith("```"):
            i += 1
            continue
        start = i
        end = start + 1
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        above = start - 1
        while above >= 0 and not lines[above].strip():
            above -= 1
        names = NAMED.findall(lines[above]) if above >= 0 else []
        if names:
            body = "\n".join(lines[start + 1:end]) + "\n"
            blocks.append((start + 1, names[-1], body))
        i = end + 1
    return blocks


def main():
    problems = []
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    files = sorted(p.name for p in (ROOT / "examples").iterdir() if p.is_file())
    shown = {}
    for line, name, body in readme_blocks(readme):
        if name in shown:
            problems.append(f"README.md:{line}: examples/{name} is shown twice (first at line {shown[name]})")
            continue
        shown[name] = line
        path = ROOT / "examples" / name
        if not path.is_file():
            problems.append(f"README.md:{line}: examples/{name} does not exist")
            continue
        raw = path.read_bytes().decode("utf-8")
        if name.endswith(".cmd"):
            bare = raw.replace("\r\n", "")
            if "\n" in bare or "\r" in bare or not raw.endswith("\r\n"):
                problems.append(f"examples/{name}: a line does not end in CR LF, as cmd reads it")
            raw = raw.replace("\r\n", "\n")
        if raw != body:
            problems.append(f"README.md:{line}: the block differs from examples/{name}")
    for name in files:
        if name not in shown:
            problems.append(f"examples/{name} is not shown in README.md")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"examples: {len(shown)} scripts are the README's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
