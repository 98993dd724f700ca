#!/usr/bin/env python3
"""Draws the map application's marker pictures as raw RGBA32 pixels for the data description.

    make-marker-icons.py <output folder>

Writes, each SIZE x SIZE pixels of 4 bytes (red, green, blue, alpha), rows bottom first as the
textures store them:
  icon1.rgba .. icon7.rgba  the place pins the application loads as "MarkerIcons/icon<N>": a round
                            pin of its own colour with a dark rim, a white dot and a point below
  location.rgba             the position marker: a blue dot in a white ring
  start.rgba                the start marker: red and white rings

Data/resources.assets.desc and Data/sharedassets0.assets.desc read these files (committed under
Data/MarkerIcons). Drawing is exact and repeatable: every pixel is the coverage of 4x4 samples.
"""

import math
import os
import sys

SIZE = 32
SAMPLES = 4
RIM = (40, 40, 48)
WHITE = (255, 255, 255)
PIN_COLOURS = [
    (220, 60, 50),
    (240, 150, 30),
    (60, 160, 70),
    (40, 110, 210),
    (150, 70, 190),
    (20, 170, 170),
    (230, 80, 160),
]


def pin_layers(colour):
    """The pin's shapes, outermost first: (inside(x, y), colour) with y down from the top."""
    cx, cy, radius = 16.0, 12.0, 10.5

    def in_pin(x, y, grow):
        if math.hypot(x - cx, y - cy) <= radius + grow:
            return True
        # The point: a triangle from the circle's sides down to the tip.
        tip = 30.5 + grow
        if cy <= y <= tip:
            half = (radius + grow) * 0.8 * (tip - y) / (tip - cy)
            return abs(x - cx) <= half
        return False

    return [
        (lambda x, y: in_pin(x, y, 1.2), RIM),
        (lambda x, y: in_pin(x, y, 0.0), colour),
        (lambda x, y: math.hypot(x - cx, y - cy) <= 4.0, WHITE),
    ]


def ring_layers(rings):
    """Concentric discs about the centre, outermost first: [(radius, colour)]."""
    return [((lambda r: lambda x, y: math.hypot(x - 16.0, y - 16.0) <= r)(r), c) for r, c in rings]


def draw(layers):
    """The picture's bytes: each pixel blends its layers by their sample coverage."""
    rows = []
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            rgb = [0.0, 0.0, 0.0]
            alpha = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    top = None
                    for inside, colour in layers:
                        if inside(x, y):
                            top = colour
                    if top is not None:
                        rgb = [a + b for a, b in zip(rgb, top)]
                        alpha += 1.0
            covered = alpha
            alpha /= SAMPLES * SAMPLES
            colour = [int(round(c / covered)) if covered else 0 for c in rgb]
            row += bytes(colour) + bytes([int(round(alpha * 255))])
        rows.append(bytes(row))
    # Textures keep their bottom row first.
    return b"".join(reversed(rows))


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pictures = {f"icon{n + 1}.rgba": draw(pin_layers(c)) for n, c in enumerate(PIN_COLOURS)}
    pictures["location.rgba"] = draw(ring_layers([(11.5, RIM), (10.5, WHITE), (7.0, (40, 120, 230))]))
    pictures["start.rgba"] = draw(ring_layers([(12.5, RIM), (11.5, (210, 40, 40)), (8.0, WHITE), (4.5, (210, 40, 40))]))
    for name, data in pictures.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
