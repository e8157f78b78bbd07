#!/usr/bin/python3
"""Checks the release's signing with a throwaway self-signed certificate, made by the README's own
openssl line: scripts/dist signs both executables, osslsigncode verifies them, they pass the
resource and header check and still run under Wine, one changed byte breaks the signature, a
second signed run gives the same bytes, a time-stamp server that cannot be reached is one line of
its own, a build refuses to replace a signed release, and dist/ is left as it was.

usage: check_signing.py    (after `make dist`; SOURCE_DATE_EPOCH must be the release's)
"""
import hashlib
import os
import re
import shlex
import socket
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

import pefile

from check_dist import Checks  # the release check's own tally, beside this file

ROOT = Path(__file__).resolve().parents[2]
ARCHES = ("x86", "x64")


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL, **options)


def digests(folder):
    return {p.relative_to(folder).as_posix(): hashlib.sha256(p.read_bytes()).hexdigest()
            for p in sorted(folder.rglob("*")) if p.is_file()}


def readme_certificate_command():
    """The README's recipe for a throwaway certificate, so that what it tells works as written."""
    found = re.search(r"^openssl req .*$", (ROOT / "README.md").read_text(), re.MULTILINE)
    return shlex.split(found.group(0)) if found else None


def make_certificate(scratch):
    """(certificate, key) made by the README's line in scratch, or (None, why)."""
    command = readme_certificate_command()
    if not command or "-out" not in command or "-keyout" not in command:
        return None, f"the README has no openssl line with -out and -keyout: {command}"
    scratch.mkdir(parents=True, exist_ok=True)
    made = run(command, cwd=scratch)
    cert, key = (scratch / command[command.index(option) + 1] for option in ("-out", "-keyout"))
    return (cert, key) if made.returncode == 0 else (None, made.stderr.strip())


def sign_release(out, cert, key, timestamp_url=""):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("SIGN_")}
    environment.update(SIGN_CERT=str(cert), SIGN_KEY=str(key), SIGN_TIMESTAMP_URL=timestamp_url)
    return run([sys.executable, str(ROOT / "scripts" / "dist"), "--out", str(out)], env=environment)


def check_unreachable_timestamp(c, out, cert, key):
    # A port that is bound but not listening refuses a connection at once, every time.
    with socket.socket() as holder:
        holder.bind(("127.0.0.1", 0))
        url = f"http://127.0.0.1:{holder.getsockname()[1]}/"
        result = sign_release(out, cert, key, url)
    said = (result.stdout + result.stderr).strip().splitlines()
    c.check("a time-stamp server that cannot be reached fails the release", result.returncode != 0)
    c.check("that failure is one line of its own, naming the server",
            len(said) == 1 and url in said[0] and ":error:" not in said[0], "\n".join(said))
    c.check("and leaves no executable in place", not list(out.rglob("*.exe*")), str(list(out.rglob("*"))))


def check_build_guard(c, release):
    guard = [sys.executable, str(ROOT / "scripts" / "dist"), "--before-build", "--out"]
    refused = run(guard + [str(release)])
    c.check("a build refuses to replace a signed release", refused.returncode != 0 and "signed" in refused.stderr,
            refused.stderr.strip())
    allowed = run(guard + [str(ROOT / "dist")])
    c.check("a build goes on over the build's own executables", allowed.returncode == 0, allowed.stderr.strip())


def verify(exe, cert):
    return run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(exe)])


def with_one_byte_changed(exe, target):
    """A copy with one byte of the first section's code changed, outside the signature."""
    data = bytearray(exe.read_bytes())
    pe = pefile.PE(data=bytes(data), fast_load=True)
    offset = pe.sections[0].PointerToRawData + 64
    data[offset] ^= 0x01
    target.write_bytes(data)
    return target


def check_release(c, release, cert):
    for arch in ARCHES:
        exe = release / arch / "Tavrin.exe"
        built = ROOT / "dist" / arch / "Tavrin.exe"
        c.check(f"{arch}: the build's own executable has no signature to verify",
                verify(built, cert).returncode != 0)
        result = verify(exe, cert)
        c.check(f"{arch}: osslsigncode verify accepts the signature",
                result.returncode == 0 and "Signature verification: ok" in result.stdout,
                (result.stdout + result.stderr).strip()[-400:])
        changed = with_one_byte_changed(exe, release / f"changed-{arch}.exe")
        c.check(f"{arch}: one changed byte fails verification", verify(changed, cert).returncode != 0)
        changed.unlink()
    checked = run([sys.executable, str(ROOT / "tests" / "resources" / "check_resources.py"),
                   "--x86", str(release / "x86" / "Tavrin.exe"), "--x64", str(release / "x64" / "Tavrin.exe")])
    c.check("the signed executables pass the resource and header check", checked.returncode == 0,
            (checked.stdout + checked.stderr).strip()[-800:])
    zips = sorted(release.glob("Tavrin-*.zip"))
    if c.check("the signed release has its zip", len(zips) == 1, str(zips)):
        with zipfile.ZipFile(zips[0]) as archive:
            for arch in ARCHES:
                c.check(f"the zip holds the signed {arch}/Tavrin.exe",
                        archive.read(f"{arch}/Tavrin.exe") == (release / arch / "Tavrin.exe").read_bytes())
    sums = run(["sha256sum", "-c", "--ignore-missing", "SHA256SUMS"], cwd=release)
    c.check("SHA256SUMS checks the signed release", sums.returncode == 0, (sums.stdout + sums.stderr).strip())


def check_runs_under_wine(c, release):
    # scripts/run does the tool's main job (both chains, then the dialog) on a virtual display.
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    for arch in ARCHES:
        result = run([str(ROOT / "scripts" / "run"), arch, str(release / arch / "Tavrin.exe")], env=environment)
        c.check(f"{arch}: the signed executable runs under Wine", result.returncode == 0,
                (result.stdout + result.stderr).strip()[-800:])


def main():
    c = Checks()
    if not c.check("SOURCE_DATE_EPOCH is set", os.environ.get("SOURCE_DATE_EPOCH", "").isdigit()):
        return 1
    before = digests(ROOT / "dist")
    with tempfile.TemporaryDirectory() as name:
        scratch = Path(name)
        cert, key = make_certificate(scratch)
        if not c.check("openssl makes a throwaway certificate", cert is not None, str(key)):
            return 1
        release, again = scratch / "release", scratch / "again"
        signed = sign_release(release, cert, key)
        if c.check("scripts/dist signs the release", signed.returncode == 0, signed.stderr.strip()):
            check_release(c, release, cert)
            second = sign_release(again, cert, key)
            if c.check("a second signed run", second.returncode == 0, second.stderr.strip()):
                for file in ["SHA256SUMS"] + [p.name for p in release.glob("Tavrin-*.zip")]:
                    c.check(f"a second signed run gives the same {file}",
                            (again / file).read_bytes() == (release / file).read_bytes())
            check_build_guard(c, release)
            check_runs_under_wine(c, release)
        check_unreachable_timestamp(c, scratch / "stamp", cert, key)
        other = make_certificate(scratch / "other")
        if c.check("openssl makes a second key", other[0] is not None, str(other[1])):
            wrong = sign_release(scratch / "wrong", cert, other[1])
            c.check("a key that is not the certificate's fails the release", wrong.returncode != 0)
            c.check("a failed signing leaves no executable in place",
                    not list((scratch / "wrong").rglob("*.exe*")), str(list((scratch / "wrong").rglob("*"))))
        half = run([sys.executable, str(ROOT / "scripts" / "dist"), "--out", str(scratch / "half")],
                   env=dict(os.environ, SIGN_CERT=str(cert), SIGN_KEY=""))
        c.check("a certificate without its key is refused", half.returncode != 0 and "SIGN_KEY" in half.stderr,
                half.stderr.strip())
    c.check("dist/ is left as it was", digests(ROOT / "dist") == before)
    print("signing: " + ("all checks passed" if not c.failed else f"{c.failed} checks failed"))
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
