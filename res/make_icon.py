#!/usr/bin/env python3
"""Writes res/tavrin.ico: one 32x32 16-colour image of a chip with pins on two sides.

The image is the classic icon layout (BITMAPINFOHEADER with double height, 16-entry palette,
4-bit colour plane, 1-bit mask), 744 bytes, which is what the executable's icon group carries.
Run it again after changing the picture; the output is deterministic.
"""
import struct
import sys
from pathlib import Path

SIZE = 32

# The standard 16-colour palette, as BGRX quads.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]  # (R, G, B)
BLACK, DARK_GREY, LIGHT_GREY, YELLOW, WHITE = 0, 8, 7, 11, 15
TRANSPARENT = None

# The picture, top row first: '.' transparent, 'K' outline, 'D' body, 'P' pin, 'W' marking, 'Y' dot.
ART = [
    "................................",
    "................................",
    "................................",
    "................................",
    "........KKKKKKKKKKKKKKKK........",
    ".....PPPKDDDDDDDDDDDDDDKPPP.....",
    ".....PPPKDYYDDDDDDDDDDDKPPP.....",
    "........KDYYDDDDDDDDDDDK........",
    "........KDDDDDDDDDDDDDDK........",
    ".....PPPKDDDDDDDDDDDDDDKPPP.....",
    ".....PPPKDDDDDDDDDDDDDDKPPP.....",
    "........KDDWWWWWWWWWWDDK........",
    "........KDDWWWWWWWWWWDDK........",
    ".....PPPKDDDDDDWWDDDDDDKPPP.....",
    ".....PPPKDDDDDDWWDDDDDDKPPP.....",
    "........KDDDDDDWWDDDDDDK........",
    "........KDDDDDDWWDDDDDDK........",
    ".....PPPKDDDDDDWWDDDDDDKPPP.....",
    ".....PPPKDDDDDDWWDDDDDDKPPP.....",
    "........KDDDDDDWWDDDDDDK........",
    "........KDDDDDDWWDDDDDDK........",
    ".....PPPKDDDDDDWWDDDDDDKPPP.....",
    ".....PPPKDDDDDDWWDDDDDDKPPP.....",
    "........KDDDDDDWWDDDDDDK........",
    "........KDDDDDDDDDDDDDDK........",
    ".....PPPKDDDDDDDDDDDDDDKPPP.....",
    ".....PPPKDDDDDDDDDDDDDDKPPP.....",
    "........KKKKKKKKKKKKKKKK........",
    "................................",
    "................................",
    "................................",
    "................................",
]
INK = {".": TRANSPARENT, "K": BLACK, "D": DARK_GREY, "P": LIGHT_GREY, "W": WHITE, "Y": YELLOW}


def image_bytes():
    assert len(ART) == SIZE and all(len(row) == SIZE for row in ART)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, SIZE * SIZE // 2 + SIZE * SIZE // 8,
                         0, 0, 16, 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    colour, mask = bytearray(), bytearray()
    for row in reversed(ART):  # bitmaps are stored bottom row first
        inks = [INK[c] for c in row]
        for x in range(0, SIZE, 2):
            hi, lo = (i if i is not None else BLACK for i in inks[x:x + 2])
            colour.append(hi << 4 | lo)
        bits = 0
        for x, ink in enumerate(inks):
            if ink is TRANSPARENT:
                bits |= 1 << (SIZE - 1 - x)
        mask += bits.to_bytes(4, "big")  # 32 pixels per row is already DWORD-aligned
    data = header + palette + bytes(colour) + bytes(mask)
    assert len(data) == 744
    return data


def ico_bytes():
    image = image_bytes()
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("tavrin.ico")
    out.write_bytes(ico_bytes())
