#!/usr/bin/python3
"""Checks the release that `make dist` made: the zip's name, its entries, their bytes, times and
headers, SHA256SUMS against the files, and that a second run gives the same bytes; and the rule
for the zip's name in scratch repositories.

usage: check_dist.py [--dist DIR]    (default: dist/ of this tree; SOURCE_DATE_EPOCH must be
                                     the one the release was made with)
"""
import argparse
import hashlib
import importlib.machinery
import importlib.util
import os
import re
import shutil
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


def load_dist():
    """scripts/dist as a module: it has no .py name to import it by."""
    loader = importlib.machinery.SourceFileLoader("dist_script", str(ROOT / "scripts" / "dist"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def described_name(version, root=ROOT):
    """The name the README promises, from git describe: a second reading, apart from scripts/dist."""
    run = subprocess.run(["git", "-C", str(root), "describe", "--tags", "--match", f"v{version}", "--long",
                          "--abbrev=40", "--dirty=.dirty", "--always"], capture_output=True, text=True)
    if run.returncode != 0:
        return f"{version}+unknown"
    found = re.fullmatch(r"(?:v[0-9.]+-([0-9]+)-g)?([0-9a-f]{40})(\.dirty)?", run.stdout.strip())
    if not found:
        return None
    count, commit, dirty = found.groups()
    if count == "0" and not dirty:
        return version
    return f"{version}+" + (f"{count}." if count else "") + f"g{commit[:7]}" + (dirty or "")


def check_release_names(c):
    """The zip's name in scratch repositories: each row sets the history up, then both readings
    must give the name of the row."""
    def git(repo, *arguments):
        subprocess.run(["git", "-C", str(repo), "-c", "user.name=t", "-c", "user.email=t@t", *arguments],
                       check=True, capture_output=True)

    def commit(repo, what):
        (repo / "file").write_text(what)
        git(repo, "add", "file")
        git(repo, "commit", "-q", "-m", what)

    def tagged(repo, *extra):
        commit(repo, "one")
        git(repo, "tag", *extra, "v1.3.0")

    def after(repo, count):
        tagged(repo)
        for n in range(count):
            commit(repo, f"after {n}")

    rows = [
        ("the tagged commit", lambda r: tagged(r), "1.3.0"),
        ("an annotated tag", lambda r: tagged(r, "-a", "-m", "release"), "1.3.0"),
        ("three commits after the tag", lambda r: after(r, 3), "1.3.0+3.gHASH"),
        ("no tag at all", lambda r: commit(r, "one"), "1.3.0+gHASH"),
        ("only another version's tag", lambda r: (commit(r, "one"), git(r, "tag", "v1.2.0"), commit(r, "two")),
         "1.3.0+gHASH"),
        ("the tag on another branch", lambda r: (commit(r, "one"), git(r, "checkout", "-q", "-b", "side"),
                                                 commit(r, "side"), git(r, "tag", "v1.3.0"),
                                                 git(r, "checkout", "-q", "-"), commit(r, "main")),
         "1.3.0+gHASH"),
        ("a change not committed at the tag", lambda r: (tagged(r), (r / "file").write_text("changed")),
         "1.3.0+0.gHASH.dirty"),
        ("a change not committed after the tag", lambda r: (after(r, 2), (r / "file").write_text("changed")),
         "1.3.0+2.gHASH.dirty"),
        ("an untracked file at the tag", lambda r: (tagged(r), (r / "new").write_text("new")), "1.3.0"),
    ]
    dist = load_dist()
    with tempfile.TemporaryDirectory() as scratch:
        plain = Path(scratch) / "plain"
        plain.mkdir()
        c.check("outside a git tree: +unknown", dist.release_name("1.3.0", plain) == "1.3.0+unknown",
                dist.release_name("1.3.0", plain))
        for n, (what, setup, expected) in enumerate(rows):
            repo = Path(scratch) / str(n)
            repo.mkdir()
            git(repo, "init", "-q", "-b", "main")
            setup(repo)
            head = subprocess.run(["git", "-C", str(repo), "rev-parse", "HEAD"], capture_output=True,
                                  text=True).stdout.strip()
            want = expected.replace("HASH", head[:7])
            for reading, name in (("scripts/dist", dist.release_name("1.3.0", repo)),
                                  ("git describe", described_name("1.3.0", repo))):
                c.check(f"zip name, {what}, as {reading} reads it", name == want, f"{name}, expected {want}")
            shutil.rmtree(repo)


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


def check_readme_version(c, version):
    """Every zip name the README gives is of this version: a new version cannot leave it behind."""
    named = set(re.findall(r"Tavrin-([0-9]+\.[0-9]+\.[0-9]+)", (ROOT / "README.md").read_text()))
    c.check("the README names the zip of this version only", named == {version}, str(sorted(named)))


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
    zip_name = f"Tavrin-{described_name(version)}.zip"
    zip_path = args.dist / zip_name
    if c.check(f"{zip_name} present (the version of CMakeLists.txt and the commit)", zip_path.is_file(),
               str(sorted(p.name for p in args.dist.glob("*.zip")))):
        check_zip(c, zip_path, int(value))
    check_sums(c, args.dist, zip_name)
    check_readme_images(c)
    check_readme_version(c, version)
    check_second_run(c, args.dist, zip_name)
    check_release_names(c)
    print("dist: " + ("all checks passed" if not c.failed else f"{c.failed} checks failed"))
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
