#!/usr/bin/python3
"""Checks the shipped executables' resources and PE headers, field by field, against the tables
of what Tavrin.exe must carry: the resource directory, the dialog template, the icon, the
version block, the manifest, the message catalogue, the subsystem, the machine and the imports.

usage: check_resources.py [--x86 EXE] [--x64 EXE] [--epoch SECONDS]

The version block's file date must equal --epoch, else SOURCE_DATE_EPOCH when it is set; with
neither, it must be a plausible build time. Prints one line per failed check and ends with
"N passed, N failed"; the exit status is 1 when anything failed.
"""
import argparse
import os
import re
import runpy
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

import pefile

ROOT = Path(__file__).resolve().parents[2]

RT_ICON, RT_DIALOG, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 5, 14, 16, 24

# The message catalogue, letter for letter, with each text's length as tabled. Held here and not
# read from messages.def, so that a typo there fails this check.
CATALOGUE = [
    (0, "Operation was successful", 24),
    (3, "Path not found", 14),
    (5, "Access denied", 13),
    (6, "Invalid handle", 14),
    (32, "Sharing violation (cannot copy file)", 36),
    (52, "Display name already exists", 27),
    (87, "Invalid Parameter", 17),
    (123, "Invalid service name", 20),
    (1051, "Dependent services running", 26),
    (1052, "Invalid service control code", 28),
    (1053, "Service timed out", 17),
    (1054, "Couldn't create thread", 22),
    (1055, "The database is locked", 22),
    (1056, "Driver (or service) is already running", 38),
    (1057, "User account doesn't exist", 26),
    (1058, "Driver (or service) is disabled", 31),
    (1059, "Circular dependency", 19),
    (1060, "Driver (or service) is not installed", 36),
    (1061, "Service can't accept control", 28),
    (1062, "Driver (or service) hasn't been started", 39),
    (1065, "Database doesn't exist", 22),
    (1068, "Depends on service that failed", 30),
    (1069, "Service couldn't be logged on", 29),
    (1072, "Driver (or service) marked for deletion", 39),
    (1073, "Driver (or service) already exists", 34),
    (1075, "Depends on nonexistant service", 30),
    (2000, "Driver/service exists, not started", 34),
    (2001, "Driver (or service) is running", 30),
    (2002, "Another run for this driver did not finish in time", 50),
    (2003, "Another program holds an object of the lock's name", 50),
    (9999, "An unexpected error occured", 27),
]

BUTTON, EDIT, STATIC = 0x0080, 0x0081, 0x0082
WS_EX_STATICEDGE, WS_EX_CLIENTEDGE = 0x00020000, 0x00000200

DIALOG = {
    "x": 20, "y": 20, "cx": 196, "cy": 78,
    "style": 0x80C800C4, "exstyle": 0, "helpid": 0,
    "menu": "", "class": "", "caption": "TAVRIN",
    "pointsize": 8, "weight": 0, "italic": 0, "charset": 1, "typeface": "MS Sans Serif",
}
# class, id, text, x, y, cx, cy, style, extended style; in template order.
CONTROLS = [
    (STATIC, 0xFFFFFFFF, "Full pathname of the driver", 8, 6, 180, 8, 0x50020000, 0),
    (EDIT, 3001, "", 8, 16, 170, 10, 0x50010080, WS_EX_STATICEDGE),
    (BUTTON, 3007, "...", 178, 16, 10, 10, 0x50010000, WS_EX_STATICEDGE),
    (BUTTON, 3002, "Install", 8, 28, 45, 14, 0x50010000, WS_EX_STATICEDGE),
    (BUTTON, 3003, "Start", 53, 28, 44, 14, 0x50010000, WS_EX_STATICEDGE),
    (BUTTON, 3004, "Stop", 98, 28, 45, 14, 0x50010000, WS_EX_STATICEDGE),
    (BUTTON, 3005, "Remove", 143, 28, 45, 14, 0x50010000, WS_EX_STATICEDGE),
    (BUTTON, 3008, "Manual startup", 8, 54, 72, 10, 0x50020109, 0),
    (BUTTON, 3009, "Automatic startup", 8, 64, 72, 10, 0x50000009, 0),
    (STATIC, 3006, "", 8, 43, 180, 10, 0x50021000, 0),
    (BUTTON, 2, "Close", 143, 60, 45, 14, 0x50010000, WS_EX_CLIENTEDGE),
]

FIXED = {
    "signature": 0xFEEF04BD, "struc_version": 0x00010000,
    "file_ms": 0x00010003, "file_ls": 0, "product_ms": 0x00010003, "product_ls": 0,
    "flags_mask": 0x3F, "flags": 0, "os": 4, "type": 1, "subtype": 0, "date_ms": 0,
}
FIXED_FIELDS = ["signature", "struc_version", "file_ms", "file_ls", "product_ms", "product_ls",
                "flags_mask", "flags", "os", "type", "subtype", "date_ms", "date_ls"]
STRING_KEYS = ["CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
               "OriginalFilename", "ProductName", "ProductVersion"]
STRING_VALUES = {
    "FileDescription": "Driver installation and control",
    "FileVersion": "1.3.0",
    "InternalName": "Tavrin.exe",
    "OriginalFilename": "Tavrin.exe",
    "ProductName": "Tavrin",
    "ProductVersion": "1.3.0",
}
# Any time before this is not a build time of this program.
EARLIEST_BUILD = 1577836800  # 2020-01-01

ASM_V1, ASM_V2 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v2}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
WINDOWS_SETTINGS_2019 = "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}"
XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'

# Per architecture: PE machine, optional header magic, the manifest's own architecture and the
# common controls' architecture.
ARCHES = {
    "x86": {"machine": 0x014C, "magic": 0x10B, "identity": "X86", "dependency": "x86"},
    "x64": {"machine": 0x8664, "magic": 0x20B, "identity": "amd64", "dependency": "amd64"},
}
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "advapi32.dll", "comdlg32.dll", "gdi32.dll",
               "comctl32.dll", "shell32.dll", "shlwapi.dll", "ole32.dll", "version.dll",
               "ntdll.dll", "msvcrt.dll"}


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, what, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL {what}" + (f": {detail}" if detail else ""))
        return ok

    def equal(self, what, got, expected):
        show = (lambda v: f"{v:#x}") if isinstance(expected, int) and expected > 9 else repr
        return self.check(what, got == expected, f"expected {show(expected)}, got {show(got)}"
                          if isinstance(got, type(expected)) else f"expected {expected!r}, got {got!r}")


class Reader:
    """Little-endian reader over one resource's bytes."""

    def __init__(self, data, offset=0):
        self.data, self.pos = data, offset

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def align(self, base=0):
        self.pos += (-(self.pos - base)) % 4

    def text(self):
        end = self.pos
        while self.data[end:end + 2] != b"\0\0":
            end += 2
            if end >= len(self.data):
                raise ValueError("unterminated string")
        value = self.data[self.pos:end].decode("utf-16-le")
        self.pos = end + 2
        return value

    def text_or_ordinal(self):
        """A template's sz_Or_Ord: "" for none, an int for an ordinal, else the string."""
        first = struct.unpack_from("<H", self.data, self.pos)[0]
        if first == 0xFFFF:
            self.pos += 2
            return self.take("H")
        return self.text()


def resource_tree(pe):
    """{type: {name: [(language, bytes)]}}, names as int ids or upper-case strings."""
    tree = {}
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for type_entry in root.entries if root else []:
        names = tree.setdefault(entry_key(type_entry), {})
        for name_entry in type_entry.directory.entries:
            languages = names.setdefault(entry_key(name_entry), [])
            for language_entry in name_entry.directory.entries:
                data = language_entry.data.struct
                languages.append((language_entry.id, pe.get_data(data.OffsetToData, data.Size)))
    return tree


def entry_key(entry):
    return str(entry.name) if entry.name is not None else entry.id


def check_directory(c, arch, tree):
    expected = {RT_DIALOG: ["IDD_DRIVER"], RT_GROUP_ICON: ["APPICON"], RT_ICON: [1],
                RT_VERSION: [1], RT_MANIFEST: [1]}
    c.equal(f"{arch}: resource types", sorted(tree), sorted(expected))
    for kind, names in expected.items():
        c.equal(f"{arch}: names of resource type {kind}", sorted(tree.get(kind, {}), key=str),
                sorted(names, key=str))
    for kind, names in tree.items():
        for name, languages in names.items():
            c.equal(f"{arch}: languages of resource {kind}/{name}", [lang for lang, _ in languages], [0])


def only(tree, kind, name):
    languages = tree.get(kind, {}).get(name, [])
    return languages[0][1] if languages else None


def check_dialog(c, arch, data):
    if not c.check(f"{arch}: dialog IDD_DRIVER present", data is not None):
        return
    r = Reader(data)
    try:
        version, signature, helpid, exstyle, style, count, x, y, cx, cy = r.take("HHIIIHhhhh")
        c.equal(f"{arch}: dialog version", version, 1)
        c.equal(f"{arch}: dialog signature", signature, 0xFFFF)
        header = {"helpid": helpid, "exstyle": exstyle, "style": style, "x": x, "y": y, "cx": cx, "cy": cy}
        header["menu"] = r.text_or_ordinal()
        header["class"] = r.text_or_ordinal()
        header["caption"] = r.text()
        header["pointsize"], header["weight"], header["italic"], header["charset"] = r.take("HHBB")
        header["typeface"] = r.text()
        for field, value in DIALOG.items():
            c.equal(f"{arch}: dialog {field}", header[field], value)
        c.equal(f"{arch}: dialog control count", count, len(CONTROLS))
        for number, expected in enumerate(CONTROLS[:count], 1):
            r.align()
            helpid, exstyle, style, x, y, cx, cy, ident = r.take("IIIhhhhI")
            kind = r.text_or_ordinal()
            text = r.text_or_ordinal()
            extra = r.take("H")
            r.pos += extra
            got = (kind, ident, text, x, y, cx, cy, style, exstyle)
            names = ("class", "id", "text", "x", "y", "cx", "cy", "style", "extended style")
            for name, value, want in zip(names, got, expected):
                c.equal(f"{arch}: control {number} {name}", value, want)
            c.equal(f"{arch}: control {number} help id", helpid, 0)
            c.equal(f"{arch}: control {number} creation data", extra, 0)
        c.check(f"{arch}: dialog template ends after its controls", all(b == 0 for b in data[r.pos:])
                and len(data) - r.pos < 4, f"{len(data) - r.pos} bytes left over")
    except (struct.error, ValueError, UnicodeDecodeError) as error:
        c.check(f"{arch}: dialog template decodes", False, str(error))


def generated_icon_image():
    return runpy.run_path(str(ROOT / "res" / "make_icon.py"))["image_bytes"]()


def check_icon(c, arch, tree):
    group = only(tree, RT_GROUP_ICON, "APPICON")
    image = only(tree, RT_ICON, 1)
    if not c.check(f"{arch}: icon group APPICON and image 1 present", group is not None and image is not None):
        return
    c.equal(f"{arch}: icon group size", len(group), 6 + 14)
    if len(group) >= 20:
        reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        c.equal(f"{arch}: icon group header", (reserved, kind, count), (0, 1, 1))
        width, height, colours, reserved, planes, bits, size, ident = struct.unpack_from("<BBBBHHIH", group, 6)
        c.equal(f"{arch}: icon group entry (w, h, colours, reserved, planes, bpp, bytes, id)",
                (width, height, colours, reserved, planes, bits, size, ident), (32, 32, 16, 0, 1, 4, 744, 1))
    c.equal(f"{arch}: icon image size", len(image), 744)
    if len(image) >= 40:
        size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", image, 0)
        c.equal(f"{arch}: icon image header (size, w, 2*h, planes, bpp, compression)",
                (size, width, height, planes, bits, compression), (40, 32, 64, 1, 4, 0))
    c.check(f"{arch}: icon image is res/make_icon.py's picture", image == generated_icon_image(),
            "res/tavrin.ico is stale: run res/make_icon.py")


def version_node(data, offset):
    """One VS_VERSIONINFO-style node: (key, value bytes, value type, children, end offset)."""
    r = Reader(data, offset)
    length, value_length, value_type = r.take("HHH")
    key = r.text()
    r.align()
    size = value_length * 2 if value_type == 1 else value_length
    value = data[r.pos:r.pos + size]
    r.pos += size
    children = []
    end = offset + length
    while True:
        r.align()
        if r.pos >= end:
            break
        child = version_node(data, r.pos)
        children.append(child)
        r.pos = child[4]
    return key, value, value_type, children, end


def expected_date(epoch):
    if epoch is not None:
        return epoch
    value = os.environ.get("SOURCE_DATE_EPOCH", "")
    return int(value) if value.isdigit() else None


def check_version(c, arch, data, path, epoch):
    if not c.check(f"{arch}: version block present", data is not None):
        return
    try:
        key, value, _, children, end = version_node(data, 0)
    except (struct.error, ValueError, UnicodeDecodeError) as error:
        c.check(f"{arch}: version block decodes", False, str(error))
        return
    c.equal(f"{arch}: version block key", key, "VS_VERSION_INFO")
    c.equal(f"{arch}: version block length", end, len(data))
    if not c.equal(f"{arch}: fixed part size", len(value), 52):
        return
    fixed = dict(zip(FIXED_FIELDS, struct.unpack("<13I", value)))
    for field, want in FIXED.items():
        c.equal(f"{arch}: fixed part {field}", fixed[field], want)
    date, want = fixed["date_ls"], expected_date(epoch)
    if want is not None:
        c.equal(f"{arch}: file date (SOURCE_DATE_EPOCH)", date, want)
    else:
        written = int(path.stat().st_mtime)
        c.check(f"{arch}: file date is the build time", EARLIEST_BUILD <= date <= written + 2,
                f"{date} is not between {EARLIEST_BUILD} and the file's write time {written}")

    c.equal(f"{arch}: version block parts", [child[0] for child in children], ["StringFileInfo", "VarFileInfo"])
    for child_key, _, _, grandchildren, _ in children:
        if child_key == "StringFileInfo":
            c.equal(f"{arch}: string tables", [table[0] for table in grandchildren], ["040904E4"])
            strings = grandchildren[0][3] if grandchildren else []
            c.equal(f"{arch}: version string keys", [s[0] for s in strings], STRING_KEYS)
            for name, text, value_type, _, _ in strings:
                c.equal(f"{arch}: version string {name} is text", value_type, 1)
                text = text.decode("utf-16-le")
                c.check(f"{arch}: version string {name} is terminated", text.endswith("\0"), repr(text))
                text = text.rstrip("\0")
                if name in STRING_VALUES:
                    c.equal(f"{arch}: version string {name}", text, STRING_VALUES[name])
                else:
                    c.check(f"{arch}: version string {name} is set", text.strip() != "", repr(text))
        if child_key == "VarFileInfo":
            c.equal(f"{arch}: variable part", [v[0] for v in grandchildren], ["Translation"])
            if grandchildren:
                c.equal(f"{arch}: Translation", grandchildren[0][1], struct.pack("<HH", 0x0409, 1252))


def check_manifest(c, arch, data):
    if not c.check(f"{arch}: manifest present", data is not None):
        return
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        c.check(f"{arch}: manifest is UTF-8", False, str(error))
        return
    c.equal(f"{arch}: manifest declaration", text.split("\r\n", 1)[0], XML_DECLARATION)
    bare = len(re.findall(r"(?<!\r)\n|\r(?!\n)", text))
    c.check(f"{arch}: manifest lines end in CR LF", bare == 0 and text.endswith("\r\n"),
            f"{bare} lines end otherwise" if bare else "the last line has no CR LF")
    try:
        root = ET.fromstring(data)
    except ET.ParseError as error:
        c.check(f"{arch}: manifest parses", False, str(error))
        return
    want = ARCHES[arch]

    def one(parent, path, what):
        found = parent.findall(path) if parent is not None else []
        c.check(f"{arch}: manifest has one {what}", len(found) == 1, f"found {len(found)}")
        return found[0] if len(found) == 1 else None

    c.equal(f"{arch}: manifest root (namespace asm.v1)", root.tag, ASM_V1 + "assembly")
    c.equal(f"{arch}: manifest assembly attributes", root.attrib, {"manifestVersion": "1.0"})
    identity = one(root, ASM_V1 + "assemblyIdentity", "assemblyIdentity")
    if identity is not None:
        attributes = dict(identity.attrib)
        name = attributes.pop("name", "")
        c.check(f"{arch}: manifest assembly name", re.fullmatch(r"[A-Za-z0-9]+\.[A-Za-z0-9]+\.Tavrin\.exe", name),
                repr(name))
        c.equal(f"{arch}: manifest assemblyIdentity", attributes,
                {"version": "1.3.0.0", "processorArchitecture": want["identity"], "type": "win32"})
    description = one(root, ASM_V1 + "description", "description")
    if description is not None:
        c.equal(f"{arch}: manifest description", description.text, "Windows Shell")
    dependency = one(root, f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity",
                     "common-controls dependency")
    if dependency is not None:
        c.equal(f"{arch}: manifest dependency", dependency.attrib, {
            "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "processorArchitecture": want["dependency"], "publicKeyToken": "6595b64144ccf1df", "language": "*"})
    level = one(root, f"{ASM_V2}trustInfo/{ASM_V2}security/{ASM_V2}requestedPrivileges/"
                      f"{ASM_V2}requestedExecutionLevel", "requestedExecutionLevel (namespace asm.v2)")
    if level is not None:
        c.equal(f"{arch}: manifest requestedExecutionLevel", level.attrib,
                {"level": "requireAdministrator", "uiAccess": "false"})
    # UTF-8 as the process code page (read from Windows 10 1903 on), so that the 8-bit calls
    # carry every character; a copy with the element blanked runs as older Windows would.
    code_page = one(root, f"{ASM_V3}application/{ASM_V3}windowsSettings/{WINDOWS_SETTINGS_2019}activeCodePage",
                    "activeCodePage (namespace SMI/2019/WindowsSettings)")
    if code_page is not None:
        c.equal(f"{arch}: manifest activeCodePage", (code_page.text, code_page.attrib), ("UTF-8", {}))


def check_catalogue(c, arch, pe):
    """The catalogue is the program's data: its codes as 16-bit numbers and its texts behind each
    other, terminated, both in the table's order, each once in the image."""
    image = pe.get_memory_mapped_image()
    codes = struct.pack(f"<{len(CATALOGUE)}H", *(ident for ident, _, _ in CATALOGUE))
    c.equal(f"{arch}: catalogue codes in the image", image.count(codes), 1)
    texts = b"".join(text.encode("ascii") + b"\0" for _, text, _ in CATALOGUE)
    if c.equal(f"{arch}: catalogue texts in the image", image.count(texts), 1):
        return
    # Name the texts that differ: read the run from where its first text stands.
    start = image.find(texts.split(b"\0")[0] + b"\0")
    found = image[start:].split(b"\0") if start >= 0 else []
    for index, (ident, text, _) in enumerate(CATALOGUE):
        got = found[index].decode("ascii", "replace") if index < len(found) else None
        c.equal(f"{arch}: catalogue text {ident}", got, text)


def check_headers(c, arch, pe):
    want = ARCHES[arch]
    c.equal(f"{arch}: machine", pe.FILE_HEADER.Machine, want["machine"])
    c.equal(f"{arch}: optional header magic", pe.OPTIONAL_HEADER.Magic, want["magic"])
    c.equal(f"{arch}: subsystem (GUI)", pe.OPTIONAL_HEADER.Subsystem, 2)
    c.check(f"{arch}: is an executable, not a DLL", not pe.FILE_HEADER.Characteristics & 0x2000)
    c.equal(f"{arch}: link time stamp (reproducible)", pe.FILE_HEADER.TimeDateStamp, 0)
    checksum = pe.OPTIONAL_HEADER.CheckSum
    c.check(f"{arch}: PE checksum is 0 or true", checksum in (0, pe.generate_checksum()),
            f"{checksum:#x}, the bytes give {pe.generate_checksum():#x}")
    dlls = [entry.dll.decode("ascii", "replace").lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    dlls += [entry.dll.decode("ascii", "replace").lower() for entry in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
    c.check(f"{arch}: imports kernel32 and user32", {"kernel32.dll", "user32.dll"} <= set(dlls), str(dlls))
    for dll in dlls:
        c.check(f"{arch}: import {dll} is a system DLL", dll in SYSTEM_DLLS)
    # What the link must keep for the loader, whatever its layout: address-space randomisation
    # with the relocations it needs, data that does not execute, and on x64 the unwind record of
    # every function in the exception directory.
    dll_flags = pe.OPTIONAL_HEADER.DllCharacteristics
    c.check(f"{arch}: DYNAMIC_BASE", dll_flags & 0x0040, f"{dll_flags:#x}")
    c.check(f"{arch}: NX_COMPAT", dll_flags & 0x0100, f"{dll_flags:#x}")
    relocations = pe.OPTIONAL_HEADER.DATA_DIRECTORY[5]
    c.check(f"{arch}: base relocations kept", relocations.Size and not pe.FILE_HEADER.Characteristics & 0x0001)
    if arch == "x64":
        functions = getattr(pe, "DIRECTORY_ENTRY_EXCEPTION", [])
        c.check(f"{arch}: exception directory", functions)
        lost = [f"{f.struct.BeginAddress:#x}" for f in functions if f.unwindinfo is None]
        c.check(f"{arch}: every function's unwind record found", not lost, ", ".join(lost))


def check_stamp_tool(c, arch, path):
    """The date patch on a copy: exactly the date's DWORD (and the checksum) may change."""
    with tempfile.TemporaryDirectory() as scratch:
        out = Path(scratch) / "stamped.exe"
        environment = dict(os.environ, SOURCE_DATE_EPOCH="1234567890")
        run = subprocess.run([sys.executable, str(ROOT / "scripts" / "stamp-version-date"), str(path), str(out)],
                             env=environment, capture_output=True, text=True)
        if not c.check(f"{arch}: stamp-version-date runs", run.returncode == 0, run.stderr.strip()):
            return
        before, after = path.read_bytes(), out.read_bytes()
        if not c.equal(f"{arch}: stamp-version-date keeps the size", len(after), len(before)):
            return
        pe = pefile.PE(data=after)
        checksum = pe.OPTIONAL_HEADER.get_file_offset() + 64
        changed = [i for i in range(len(before)) if before[i] != after[i] and not checksum <= i < checksum + 4]
        _, version, _, _, _ = version_node(only(resource_tree(pe), RT_VERSION, 1), 0)
        c.equal(f"{arch}: stamp-version-date writes the date", struct.unpack("<13I", version)[12], 1234567890)
        c.check(f"{arch}: stamp-version-date changes the date only", not changed or
                max(changed) - min(changed) < 4, f"bytes {changed[:8]} changed")
        c.check(f"{arch}: stamp-version-date keeps the checksum true",
                pe.OPTIONAL_HEADER.CheckSum in (0, pe.generate_checksum()))


def check_executable(c, arch, path, epoch):
    try:
        pe = pefile.PE(str(path))
    except (OSError, pefile.PEFormatError) as error:
        c.check(f"{arch}: {path} opens as a PE file", False, str(error))
        return
    tree = resource_tree(pe)
    check_headers(c, arch, pe)
    check_directory(c, arch, tree)
    check_dialog(c, arch, only(tree, RT_DIALOG, "IDD_DRIVER"))
    check_icon(c, arch, tree)
    check_version(c, arch, only(tree, RT_VERSION, 1), path, epoch)
    check_manifest(c, arch, only(tree, RT_MANIFEST, 1))
    check_catalogue(c, arch, pe)
    check_stamp_tool(c, arch, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--x86", type=Path, default=ROOT / "dist" / "x86" / "Tavrin.exe")
    parser.add_argument("--x64", type=Path, default=ROOT / "dist" / "x64" / "Tavrin.exe")
    parser.add_argument("--epoch", type=int, help="the file date the version block must carry")
    args = parser.parse_args()
    c = Checks()
    for ident, text, length in CATALOGUE:
        c.equal(f"catalogue table: length of {ident}", len(text), length)
    for arch in ARCHES:
        check_executable(c, arch, getattr(args, arch), args.epoch)
    print(f"{c.passed} passed, {c.failed} failed")
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
