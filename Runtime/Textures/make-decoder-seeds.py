#!/usr/bin/env python3
"""Makes the seeds of the texture decoder fuzz target (fuzz_texture_decoders_seeds): one test
picture, encoded in every format the target decodes, each behind the control bytes the target
reads first. ASTC comes from astcenc (installed by Tools/setup/install-deps.sh); ETC, ETC2, EAC,
DXT5 and PVRTC are encoded here (plain, not optimised encoders: every block is a real encoding of
its pixels). Run from anywhere:
    Runtime/Textures/make-decoder-seeds.py
"""
import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fuzz_texture_decoders_seeds")
SIZE = 64

# The target's format tables, in its order.
COMPRESSED = ["PVRTC_RGB2", "PVRTC_RGBA2", "PVRTC_RGB4", "PVRTC_RGBA4", "ETC_RGB4", "ETC2_RGB", "ETC2_RGBA1",
              "ETC2_RGBA8", "ASTC_RGB_4x4", "ASTC_RGB_5x5", "ASTC_RGBA_6x6", "ASTC_RGB_8x8", "ASTC_RGBA_10x10",
              "ASTC_RGB_12x12", "DXT5", "CrunchDXT1"]
UNCOMPRESSED = ["Alpha8", "ARGB4444", "RGB24", "RGBA32", "ARGB32", "ARGBFloat", "RGB565", "BGR24", "RGBA4444",
                "BGRA32", "RHalf", "RGHalf", "RGBAHalf", "RFloat", "RGFloat", "RGBAFloat", "YUY2", "RGBFloat",
                "ABGR32"]


def picture():
    """RGBA rows: colour gradients, a ring and a fading alpha corner."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            d = ((x - 32) ** 2 + (y - 28) ** 2) ** 0.5
            ring = 255 if 14 < d < 20 else 0
            r = min(255, x * 4 + ring // 2)
            g = min(255, y * 4)
            b = max(0, 255 - x * 2 - y * 2 + ring)
            a = 255 if x + y < 96 else max(0, 255 - (x + y - 96) * 8)
            row.append((r, g, min(255, b), a))
        rows.append(row)
    return rows


def write_png(path, rows):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def control(format_index, edge, destination_edge):
    """Byte 0 odd (a compressed level), format, width, height, destination width and height, a texel
    region and a sampling point."""
    e = (edge - 1) % 96
    d = (destination_edge - 1) % 96
    return bytes([1, format_index, e, e, d, d, 3, 5, 8, 8, 8, 16])


ETC_TABLES = [[2, 8, -2, -8], [5, 17, -5, -17], [9, 29, -9, -29], [13, 42, -13, -42], [18, 60, -18, -60],
              [24, 80, -24, -80], [33, 106, -33, -106], [47, 183, -47, -183]]


def clamp(v):
    return max(0, min(255, v))


def etc_block(pixels, opaque_bits=None):
    """One ETC1 block (individual mode, vertical halves) of 4x4 pixels [x][y]; with opaque_bits, the
    punch-through form (differential mode, equal halves), where a transparent pixel takes index 2."""
    halves = [[pixels[x][y] for x in range(2) for y in range(4)], [pixels[x][y] for x in range(2, 4) for y in range(4)]]
    if opaque_bits is None:
        bases = [tuple(round(sum(p[c] for p in h) / len(h) / 17) for c in range(3)) for h in halves]
        expanded = [tuple(c * 17 for c in base) for base in bases]
    else:
        mean = tuple(round(sum(p[c] for h in halves for p in h) / 16 / 255 * 31) for c in range(3))
        bases = [mean, mean]
        expanded = [tuple((c << 3) | (c >> 2) for c in mean)] * 2
    tables = []
    for h, base in zip(halves, expanded):
        best = min(range(8), key=lambda t: sum(min(sum((clamp(base[c] + m) - p[c]) ** 2 for c in range(3))
                                                   for m in ETC_TABLES[t]) for p in h))
        tables.append(best)
    msb = lsb = 0
    for x in range(4):
        for y in range(4):
            half = 0 if x < 2 else 1
            p, base, table = pixels[x][y], expanded[half], ETC_TABLES[tables[half]]
            if opaque_bits is not None and not opaque_bits[x][y]:
                index = 2
            else:
                choices = [0, 1, 3] if opaque_bits is not None and not all(all(r) for r in opaque_bits) else [0, 1, 2, 3]
                index = min(choices, key=lambda i: sum((clamp(base[c] + table[i]) - p[c]) ** 2 for c in range(3)))
            bit = x * 4 + y
            msb |= (index >> 1) << bit
            lsb |= (index & 1) << bit
    if opaque_bits is None:
        high = ((bases[0][0] << 28) | (bases[1][0] << 24) | (bases[0][1] << 20) | (bases[1][1] << 16) |
                (bases[0][2] << 12) | (bases[1][2] << 8) | (tables[0] << 5) | (tables[1] << 2))
    else:
        opaque = 1 if all(all(r) for r in opaque_bits) else 0
        high = ((bases[0][0] << 27) | (bases[0][1] << 19) | (bases[0][2] << 11) | (tables[0] << 5) |
                (tables[1] << 2) | (opaque << 1))
    return struct.pack(">II", high, (msb << 16) | lsb)


def eac_block(alphas):
    """One EAC alpha block of alphas [x][y] with the first modifier table."""
    table = [-3, -6, -9, -15, 2, 5, 8, 14]
    flat = [alphas[x][y] for x in range(4) for y in range(4)]
    base = round(sum(flat) / 16)
    multiplier = max(1, min(15, round((max(flat) - min(flat)) / 29)))
    bits = 0
    for a in flat:
        index = min(range(8), key=lambda i: abs(clamp(base + table[i] * multiplier) - a))
        bits = (bits << 3) | index
    return struct.pack(">BB", base, (multiplier << 4) | 0) + bits.to_bytes(6, "big")


def rgb565(p):
    return ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)


def dxt5_block(pixels):
    """Alpha between the block's extremes in eight steps, colour between its extremes in four."""
    flat = [pixels[x][y] for y in range(4) for x in range(4)]
    a0, a1 = max(p[3] for p in flat), min(p[3] for p in flat)
    alphas = [a0, a1] + ([((7 - i) * a0 + i * a1) // 7 for i in range(1, 7)] if a0 > a1 else [a0] * 6)
    alpha_bits = 0
    for i, p in enumerate(flat):
        alpha_bits |= min(range(8), key=lambda k: abs(alphas[k] - p[3])) << (3 * i)
    hi, lo = max(flat, key=sum), min(flat, key=sum)
    c0, c1 = rgb565(hi), rgb565(lo)
    if c0 <= c1:
        c0, c1 = max(c0, c1 + 1) if c1 < 0xFFFF else 0xFFFF, min(c1, 0xFFFE)
    ends = [hi, lo]
    colours = ends + [tuple((2 * ends[0][c] + ends[1][c]) // 3 for c in range(3)),
                      tuple((ends[0][c] + 2 * ends[1][c]) // 3 for c in range(3))]
    colour_bits = 0
    for i, p in enumerate(flat):
        colour_bits |= min(range(4), key=lambda k: sum((colours[k][c] - p[c]) ** 2 for c in range(3))) << (2 * i)
    return bytes([a0, a1]) + alpha_bits.to_bytes(6, "little") + struct.pack("<HHI", c0, c1, colour_bits)


def blocks(rows, edge, encode):
    out = b""
    for by in range(0, SIZE, edge):
        for bx in range(0, SIZE, edge):
            out += encode([[rows[by + y][bx + x] for y in range(4)] for x in range(4)])
    return out


def morton(x, y):
    code = 0
    for bit in range(8):
        code |= ((x >> bit) & 1) << (2 * bit + 1) | ((y >> bit) & 1) << (2 * bit)
    return code


def pvrtc(rows, two_bits):
    """Each block's two colours from its darkest and brightest pixels, each pixel's modulation the
    nearest weight; blocks in Morton order."""
    width = 8 if two_bits else 4
    count_x, count_y = SIZE // width, SIZE // 4
    data = [b""] * (count_x * count_y)
    for by in range(count_y):
        for bx in range(count_x):
            pixels = [rows[by * 4 + y][bx * width + x] for y in range(4) for x in range(width)]
            lo = min(pixels, key=sum)
            hi = max(pixels, key=sum)
            a = 0x8000 | ((lo[0] >> 3) << 10) | ((lo[1] >> 3) << 5) | ((lo[2] >> 4) << 1)
            b = 0x8000 | ((hi[0] >> 3) << 10) | ((hi[1] >> 3) << 5) | (hi[2] >> 3)
            weights = [0, 3, 5, 8] if not two_bits else [0, 8]
            modulation = 0
            for i, p in enumerate(pixels):
                t = (sum(p[:3]) - sum(lo[:3])) / max(1, sum(hi[:3]) - sum(lo[:3])) * 8
                level = min(range(len(weights)), key=lambda k: abs(weights[k] - t))
                modulation |= level << (i * (1 if two_bits else 2))
            data[morton(bx, by)] = struct.pack("<IHH", modulation & 0xFFFFFFFF, a, b)
    return b"".join(data)


def tool_blocks(command, header, suffix):
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, "in.png"), os.path.join(folder, "out" + suffix)
        write_png(source, picture())
        subprocess.run([c.replace("IN", source).replace("OUT", target) for c in command], check=True,
                       stdout=subprocess.DEVNULL)
        with open(target, "rb") as f:
            return f.read()[header:]


def main():
    os.makedirs(OUT, exist_ok=True)
    rows = picture()
    opaque = lambda b: [[p[3] >= 128 for p in column] for column in b]
    seeds = {
        "PVRTC_RGB2": pvrtc(rows, True),
        "PVRTC_RGBA4": pvrtc(rows, False),
        "ETC_RGB4": blocks(rows, 4, etc_block),
        "ETC2_RGBA1": blocks(rows, 4, lambda b: etc_block(b, opaque(b))),
        "ETC2_RGBA8": blocks(rows, 4, lambda b: eac_block([[p[3] for p in column] for column in b]) + etc_block(b)),
        "DXT5": blocks(rows, 4, dxt5_block),
    }
    for name in ["ASTC_RGB_4x4", "ASTC_RGB_5x5", "ASTC_RGBA_6x6", "ASTC_RGB_8x8", "ASTC_RGBA_10x10",
                 "ASTC_RGB_12x12"]:
        edge = name.rsplit("_", 1)[1]
        seeds[name] = tool_blocks(["astcenc", "-cl", "IN", "OUT", edge, "-fast", "-silent"], 16, ".astc")
    for name, data in seeds.items():
        with open(os.path.join(OUT, name.lower() + ".bin"), "wb") as f:
            f.write(control(COMPRESSED.index(name), SIZE, SIZE) + data)
    # Blits: byte 0 even, source and destination formats, mode, sRGB, edges, then the pixels.
    blit = 32
    pixels = bytes(c for row in rows[:blit] for p in row[:blit] for c in p)
    for source, destination, mode in [("RGBA32", "RGB565", 0), ("RGBA32", "RGBAHalf", 2), ("ARGB32", "Alpha8", 4)]:
        with open(os.path.join(OUT, "blit-%s-%s.bin" % (source.lower(), destination.lower())), "wb") as f:
            f.write(bytes([0, UNCOMPRESSED.index(source), UNCOMPRESSED.index(destination), mode, 1, blit - 1,
                           blit - 1, 40, 24]) + pixels)


if __name__ == "__main__":
    main()
