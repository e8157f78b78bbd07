#!/usr/bin/python3
"""Checks the release that `make dist` made: the zip's entries, their bytes, times and headers,
SHA256SUMS against the files, and that a second run gives the same bytes.

usage: check_dist.py [--dist DIR]    (default: dist/ of this tree; SOURCE_DATE_EPOCH must be
                                     the one the release was made with)
"""
import argparse
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
# The zip's entries in their order, with the file each must hold, relative to the tree (dist/
# for the executables).
ENTRIES = [
    ("README.md", "README.md"),
    ("docs/dialog.png", "docs/dialog.png"),
    ("LICENSE", "LICENSE"),
    ("CHANGELOG.md", "CHANGELOG.md"),
    ("x86/Tavrin.exe", "dist/x86/Tavrin.exe"),
    ("x64/Tavrin.exe", "dist/x64/Tavrin.exe"),
]
LOCAL_HEADER = struct.Struct("<4sHHHHHIIIHH")


class Checks:
    def __init__(self):
        self.failed = 0

    def check(self, what, ok, detail=""):
        if not ok:
            self.failed += 1
            print(f"FAIL {what}" + (f": {detail}" if detail else ""))
        return ok


def project_version():
    """The version as CMakeLists.txt writes it, read here on its own."""
    text = (ROOT / "CMakeLists.txt").read_text()
    found = re.search(r"project\(\s*Tavrin\s+VERSION\s+([0-9.]+)", text)
    return found.group(1) if found else None


def dos_time(seconds):
    # DOS times count in steps of two seconds, from 1980.
    moment = time.gmtime(max(seconds, 315532800))
    return moment[:5] + (moment.tm_sec // 2 * 2,)


def check_zip(c, path, seconds):
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        c.check("zip entries and their order", [i.filename for i in infos] == [e for e, _ in ENTRIES],
                str([i.filename for i in infos]))
        c.check("zip has no comment", archive.comment == b"", repr(archive.comment))
        c.check("zip entries read back with their CRCs", archive.testzip() is None)
        files = dict(ENTRIES)
        raw = path.read_bytes()
        for info in infos:
            name = info.filename
            if name in files:
                c.check(f"{name} holds {files[name]}", archive.read(info) == (ROOT / files[name]).read_bytes())
            c.check(f"{name} carries SOURCE_DATE_EPOCH as its time", info.date_time == dos_time(seconds),
                    f"{info.date_time}, expected {dos_time(seconds)}")
            c.check(f"{name} has no extra field in the directory", info.extra == b"", repr(info.extra))
            c.check(f"{name} has no comment", info.comment == b"", repr(info.comment))
            c.check(f"{name} has MS-DOS attributes (archive), no Unix mode",
                    (info.create_system, info.external_attr) == (0, 0x20),
                    f"system {info.create_system}, attributes {info.external_attr:#x}")
            c.check(f"{name} is deflated", info.compress_type == zipfile.ZIP_DEFLATED)
            header = LOCAL_HEADER.unpack_from(raw, info.header_offset)
            c.check(f"{name} local header", header[0] == b"PK\x03\x04" and header[10] == 0,
                    f"signature {header[0]!r}, extra field of {header[10]} bytes")
            c.check(f"{name} has no data descriptor", not header[2] & 0x08)


def check_sums(c, dist, zip_name):
    sums = dist / "SHA256SUMS"
    if not c.check("SHA256SUMS present", sums.is_file()):
        return
    lines = sums.read_text().splitlines()
    listed = {}
    for line in lines:
        found = re.fullmatch(r"([0-9a-f]{64})  (\S+)", line)
        if c.check("SHA256SUMS line in the sha256sum format", found, repr(line)):
            listed[found.group(2)] = found.group(1)
    expected = [zip_name] + [entry for entry, _ in ENTRIES]
    c.check("SHA256SUMS covers the zip and every file it holds", list(listed) == expected, str(list(listed)))
    files = dict(ENTRIES)
    for name, digest in listed.items():
        # The documents are not in dist/: their digests are checked against the tree's files.
        target = dist / name if name == zip_name or name.endswith(".exe") else ROOT / files.get(name, name)
        ok = target.is_file() and hashlib.sha256(target.read_bytes()).hexdigest() == digest
        c.check(f"SHA256SUMS digest of {name}", ok)


def check_readme_images(c):
    """Every picture the README shows is in the zip at the path the README names."""
    names = re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", (ROOT / "README.md").read_text())
    c.check("the README shows a picture", names)
    for name in names:
        c.check(f"the zip holds the README's picture {name}", name in dict(ENTRIES))


def check_second_run(c, dist, zip_name):
    """Another run into a scratch directory, in another time zone: the same bytes."""
    with tempfile.TemporaryDirectory() as scratch:
        environment = dict(os.environ, TZ="Pacific/Kiritimati")
        run = subprocess.run([sys.executable, str(ROOT / "scripts" / "dist"), "--out", scratch],
                             env=environment, capture_output=True, text=True)
        if not c.check("a second run of scripts/dist", run.returncode == 0, run.stderr.strip()):
            return
        for name in (zip_name, "SHA256SUMS"):
            again = Path(scratch) / name
            c.check(f"a second run gives the same {name}",
                    again.is_file() and again.read_bytes() == (dist / name).read_bytes())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dist", type=Path, default=ROOT / "dist")
    args = parser.parse_args()
    c = Checks()
    value = os.environ.get("SOURCE_DATE_EPOCH", "")
    version = project_version()
    if not (c.check("SOURCE_DATE_EPOCH is set", value.isdigit(), repr(value))
            and c.check("CMakeLists.txt names the version", version)):
        return 1
    zip_name = f"Tavrin-{version}.zip"
    zip_path = args.dist / zip_name
    if c.check(f"{zip_name} present (the version of CMakeLists.txt)", zip_path.is_file(),
               str(sorted(p.name for p in args.dist.glob("*.zip")))):
        check_zip(c, zip_path, int(value))
    check_sums(c, args.dist, zip_name)
    check_readme_images(c)
    check_second_run(c, args.dist, zip_name)
    print("dist: " + ("all checks passed" if not c.failed else f"{c.failed} checks failed"))
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
