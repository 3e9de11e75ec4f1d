#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws every image and icon of the plug-in and writes its noise loop.

Run:  /usr/bin/python3 resources/generator/make_assets.py [output folder]
The output (resources/assets by default) is committed, so the build never runs this.
Everything is seeded and no file carries a time stamp: the same code gives the same bytes."""

import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import icons  # noqa: E402
import knobs  # noqa: E402
import noise  # noqa: E402
import panel  # noqa: E402
import parts  # noqa: E402
from render import quantize_rgb, quantize_rgba, to_image  # noqa: E402


def rng(name):
    # One generator per file, seeded from its name, so files do not depend on each other.
    return np.random.default_rng(sum(ord(ch) * (k + 1) for k, ch in enumerate(name)))


class Writer:
    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def png(self, name, img, **options):
        img.save(self.path(name), "PNG", optimize=True, **options)
        print(f"{name:26s} {img.size[0]:5d} x {img.size[1]:<6d} {img.mode:4s} {os.path.getsize(self.path(name)):9d}")

    def palette(self, name, img, colours=256, bits=None):
        q = quantize_rgba(img, colours) if img.mode == "RGBA" else quantize_rgb(img, colours)
        self.png(name, q, **({"bits": bits} if bits else {}))

    def text(self, name, text):
        with open(self.path(name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)

    def binary(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = Writer(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets"))

    # Film strips.
    out.palette("big_knob.png", knobs.big_knob(rng("big_knob")))
    out.palette("bare.png", knobs.bare_knob(rng("bare")))
    out.palette("small_knob.png", knobs.small_knob(rng("small_knob")))
    out.palette("meter.png", knobs.meter().convert("RGB"))

    # Panel.
    full = panel.background_full(rng("background"))
    out.palette("background_2.png", full)
    out.palette("background.png", full.crop((0, 0, 2000, 380)))
    panel.schematic(rng("Schematics")).save(out.path("Schematics.jpg"), "JPEG", quality=86, progressive=True,
                                             optimize=True, subsampling="4:2:0")
    print(f"{'Schematics.jpg':26s} {os.path.getsize(out.path('Schematics.jpg')):9d}")
    hotspot = Image.new("P", (635, 249), 0)
    hotspot.putpalette([0, 0, 0, 255, 255, 255])
    out.png("brindlewaxLtd.png", hotspot, transparency=0, bits=1)

    for colour, rgb in parts.LAMP_COLOURS.items():
        out.palette(f"{colour}_on.png", to_image(parts.lamp(rgb, True)))
        out.palette(f"{colour}_off.png", to_image(parts.lamp(rgb, False)))
    out.png("switch_on.png", to_image(parts.toggle_switch(True)))
    out.png("switch_off.png", to_image(parts.toggle_switch(False)))
    out.palette("shadow.png", to_image(parts.lamp_shadow()))
    out.png("big_knob_shadow.png", knobs.knob_shadow(141, 140, 56.0, (3.0, 5.0)))
    out.png("small_knob_shadow.png", knobs.knob_shadow(98, 98, 38.0, (2.0, 3.5)))

    for name, img in parts.topbar_images().items():
        if isinstance(img, tuple):
            kind, rgba = img
            out.palette(name, rgba, colours=16 if kind == "P4" else 256, bits=4 if kind == "P4" else None)
        else:
            out.png(name, img)
    out.png("lock.png", to_image(parts.padlock(True)))
    out.png("unlock.png", to_image(parts.padlock(False)))

    for name, text in icons.all_icons().items():
        out.text(name, text)

    out.binary("noise-recording.wav", noise.wav_bytes(noise.make_loop()))
    print(f"{'noise-recording.wav':26s} {os.path.getsize(out.path('noise-recording.wav')):9d}")


if __name__ == "__main__":
    main()
