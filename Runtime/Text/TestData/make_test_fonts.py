#!/usr/bin/env python3
"""Writes the text tests' small TrueType fonts, whose glyphs are rectangles of known pixel sizes.

At 16 pixels per em (units per em 2048) one pixel is 128 units, so with unhinted rendering the
glyphs' bitmaps are exactly:
  'A' 20 x 10 pixels (wider than tall): a bar 20 x 5 along the bottom and a 5 x 5 square on its left end,
  'B' 10 x 12 pixels,   'C' 4 x 4 pixels,   ' ' no outline, advance 4 pixels.
Any other code has no glyph. Advances: A 22, B 12, C 6, space 4 pixels.
The vertical metrics are ascender 1854, descender -434, line gap 67 (height 2355).

  python3 make_test_fonts.py <folder> [<seeds folder>]
writes OrvexTestSans.ttf (regular), OrvexTestSans-Bold.ttf (bold, the same glyphs) and
OrvexTestSans.ttc (a collection of regular, bold and a second regular face), and into the seeds
folder the font fuzz target's seeds made from them: its option byte (Testing/FontFuzzing.h), then a
font file or the stored form of a font object.
"""
import struct
import sys

UNITS_PER_EM = 2048
PIXEL = 128  # units per pixel at 16 pixels per em
FAMILY = "Orvex Test Sans"

# (code, rectangles as (x, y, width, height) in pixels, advance in pixels); code None is .notdef.
GLYPHS = [
    (None, [], 8),
    (ord(" "), [], 4),
    (ord("A"), [(0, 0, 20, 5), (0, 5, 5, 5)], 22),
    (ord("B"), [(0, 0, 10, 12)], 12),
    (ord("C"), [(0, 0, 4, 4)], 6),
]


def glyph_data(rectangles):
    if not rectangles:
        return b""
    points = []
    ends = []
    for x, y, width, height in rectangles:
        x0, y0, x1, y1 = x * PIXEL, y * PIXEL, (x + width) * PIXEL, (y + height) * PIXEL
        points += [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]  # clockwise: an outer contour
        ends.append(len(points) - 1)
    x_max = max(x for x, _ in points)
    y_max = max(y for _, y in points)
    data = struct.pack(">hhhhh", len(rectangles), 0, 0, x_max, y_max)
    data += b"".join(struct.pack(">H", end) for end in ends)
    data += struct.pack(">H", 0)  # no instructions
    data += bytes([0x01] * len(points))  # on-curve, 16-bit deltas
    previous = 0
    for x, _ in points:
        data += struct.pack(">h", x - previous)
        previous = x
    previous = 0
    for _, y in points:
        data += struct.pack(">h", y - previous)
        previous = y
    return data + b"\0" * (-len(data) % 4)


def utf16(text):
    return text.encode("utf-16-be")


def name_table(style):
    records = [(1, FAMILY), (2, style), (4, FAMILY + " " + style), (6, (FAMILY + "-" + style).replace(" ", ""))]
    strings = b""
    entries = b""
    for name_id, text in records:
        encoded = utf16(text)
        entries += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(encoded), len(strings))
        strings += encoded
    header = struct.pack(">HHH", 0, len(records), 6 + len(entries))
    return header + entries + strings


def cmap_table():
    codes = sorted(code for code, _, _ in GLYPHS if code is not None)
    glyph_of = {code: index for index, (code, _, _) in enumerate(GLYPHS) if code is not None}
    ends = codes + [0xFFFF]
    starts = codes + [0xFFFF]
    deltas = [(glyph_of[c] - c) & 0xFFFF for c in codes] + [1]
    segments = len(ends)
    search = 2 ** (segments.bit_length() - 1)
    sub = struct.pack(">HHH", 4, 0, 0)
    sub += struct.pack(">HHHH", segments * 2, search * 2, search.bit_length() - 1, segments * 2 - search * 2)
    sub += b"".join(struct.pack(">H", e) for e in ends) + struct.pack(">H", 0)
    sub += b"".join(struct.pack(">H", s) for s in starts)
    sub += b"".join(struct.pack(">H", d) for d in deltas)
    sub += b"".join(struct.pack(">H", 0) for _ in range(segments))
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    return struct.pack(">HH", 0, 1) + struct.pack(">HHI", 3, 1, 12) + sub


def font_tables(bold):
    glyf = b""
    offsets = []
    for _, rectangles, _ in GLYPHS:
        offsets.append(len(glyf))
        glyf += glyph_data(rectangles)
    offsets.append(len(glyf))
    loca = b"".join(struct.pack(">I", o) for o in offsets)
    hmtx = b"".join(struct.pack(">Hh", advance * PIXEL, 0) for _, _, advance in GLYPHS)
    x_max = max(x + w for _, rectangles, _ in GLYPHS for x, _, w, _ in rectangles) * PIXEL
    y_max = max(y + h for _, rectangles, _ in GLYPHS for _, y, _, h in rectangles) * PIXEL
    mac_style = 1 if bold else 0
    head = struct.pack(">IIIIHH", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UNITS_PER_EM)
    head += struct.pack(">qq", 0, 0) + struct.pack(">hhhh", 0, 0, x_max, y_max)
    head += struct.pack(">HHhhh", mac_style, 8, 2, 1, 0)
    hhea = struct.pack(">Ihhh", 0x00010000, 1854, -434, 67)
    hhea += struct.pack(">Hhhh", max(a for _, _, a in GLYPHS) * PIXEL, 0, 0, x_max)
    hhea += struct.pack(">hhh", 1, 0, 0) + b"\0" * 8 + struct.pack(">hH", 0, len(GLYPHS))
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(GLYPHS), 8, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    os2 = struct.pack(">HhHHH", 4, 12 * PIXEL, 700 if bold else 400, 5, 0)
    os2 += struct.pack(">hhhhhhhhhhh", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) + b"\0" * 10
    os2 += struct.pack(">IIII", 1, 0, 0, 0) + b"ORVX"
    os2 += struct.pack(">HHH", 0x20 if bold else 0x40, 32, ord("C"))
    os2 += struct.pack(">hhhHH", 1854, -434, 67, 1854, 434) + struct.pack(">II", 1, 0)
    os2 += struct.pack(">hhHHH", 0, 0, 0, 32, 0)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0)
    style = "Bold" if bold else "Regular"
    return {
        b"OS/2": os2, b"cmap": cmap_table(), b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
        b"loca": loca, b"maxp": maxp, b"name": name_table(style), b"post": post,
    }


def sfnt(tables, base):
    """One font's bytes, its table offsets counted from base (the font's place in a collection)."""
    tags = sorted(tables)
    count = len(tags)
    search = 2 ** (count.bit_length() - 1)
    header = struct.pack(">IHHHH", 0x00010000, count, search * 16, search.bit_length() - 1, count * 16 - search * 16)
    offset = base + 12 + 16 * count
    directory = b""
    body = b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, 0, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return header + directory + body


def collection(fonts):
    header_size = 12 + 4 * len(fonts)
    data = b""
    offsets = []
    for tables in fonts:
        offsets.append(header_size + len(data))
        data += sfnt(tables, header_size + len(data))
    return struct.pack(">4sII", b"ttcf", 0x00010000, len(fonts)) + b"".join(struct.pack(">I", o) for o in offsets) + data


def stored_string(text):
    data = struct.pack("<i", len(text)) + text
    return data + b"\0" * (-len(data) % 4)


def stored_reference(instance_id):
    return struct.pack("<iq", instance_id, 0)


def stored_font(convert_case, pixel_scale, characters, kerning, font_data, names):
    """A font object's stored form (little-endian, references as instance IDs)."""
    data = stored_string(b"Stored Font")
    data += struct.pack("<iffiii", 0, 1.0, 0.1, 1, 2, convert_case)
    data += stored_reference(0)
    data += struct.pack("<i", len(characters))
    for index, uv, vert, advance, flipped in characters:
        data += struct.pack("<I4f4ff?", index, *uv, *vert, advance, flipped) + b"\0" * 3
    data += stored_reference(0)
    data += struct.pack("<i", len(kerning))
    for first, second, value in kerning:
        data += struct.pack("<HHf", first, second, value)
    data += struct.pack("<f", pixel_scale)
    data += struct.pack("<i", len(font_data)) + font_data + b"\0" * (-len(font_data) % 4)
    data += struct.pack("<ffI", 16.0, 0.0, 0)
    data += struct.pack("<i", len(names)) + b"".join(stored_string(name) for name in names)
    data += struct.pack("<i", 0)  # no fallback fonts
    data += struct.pack("<i", 1)  # hinted rendering
    return data


BITMAP_FONT = """STARTFONT 2.1
FONT -orvex-tiny-medium-r-normal--8-80-75-75-c-80-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 8 8 0 -1
STARTPROPERTIES 4
FAMILY_NAME "Orvex Tiny Bitmap"
WEIGHT_NAME "Medium"
FONT_ASCENT 7
FONT_DESCENT 1
ENDPROPERTIES
CHARS 2
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 8 0
BBX 8 8 0 -1
BITMAP
18
24
42
42
7E
42
42
00
ENDCHAR
STARTCHAR B
ENCODING 66
SWIDTH 500 0
DWIDTH 8 0
BBX 6 7 1 0
BITMAP
F8
84
84
F8
84
84
F8
ENDCHAR
ENDFONT
"""


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    regular = font_tables(False)
    bold = font_tables(True)
    regular_file = sfnt(regular, 0)
    collection_file = collection([regular, bold, regular])
    with open(folder + "/OrvexTestSans.ttf", "wb") as out:
        out.write(regular_file)
    with open(folder + "/OrvexTestSans-Bold.ttf", "wb") as out:
        out.write(sfnt(bold, 0))
    with open(folder + "/OrvexTestSans.ttc", "wb") as out:
        out.write(collection_file)
    if len(sys.argv) < 3:
        return
    seeds = sys.argv[2]
    # Options: size 16 unhinted; a collection hinted on the CPU path at size 24.
    with open(seeds + "/truetype-rectangles.bin", "wb") as out:
        out.write(bytes([0x30]) + regular_file)
    # A one-bit bitmap font: mono hinted rendering at size 8.
    with open(seeds + "/bitmap-two-glyphs.bin", "wb") as out:
        out.write(bytes([0x12]) + BITMAP_FONT.encode("ascii"))
    with open(seeds + "/collection-cpu-path.bin", "wb") as out:
        out.write(bytes([0x49]) + collection_file)
    characters = [(65, (0.0, 0.5, 0.25, 0.25), (0.0, 0.0, 1.0, -1.0), 1.0, False),
                  (66, (0.25, 0.5, 0.25, 0.25), (0.0, 0.0, 1.0, -1.0), 0.75, True),
                  (0xFFFFFFFF, (0.5, 0.5, 0.25, 0.25), (0.0, 0.0, 1.0, -1.0), 0.5, False)]
    kerning = [(65, 66, -1.0), (66, 65, 0.5)]
    with open(seeds + "/stored-dynamic-font.bin", "wb") as out:
        out.write(bytes([0x80]) + stored_font(-2, 0.1, characters, kerning, regular_file, [b"Orvex Test Sans"]))
    with open(seeds + "/stored-legacy-grid-scale.bin", "wb") as out:
        out.write(bytes([0x80]) + stored_font(0, -16.0, characters, kerning, b"", [b"Arial"]))


if __name__ == "__main__":
    main()
