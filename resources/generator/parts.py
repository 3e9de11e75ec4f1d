# SPDX-License-Identifier: GPL-3.0-or-later
"""Lamps, switches, shadows, lock overlays and top-bar button pictures."""

import numpy as np
from PIL import Image

from render import Canvas, to_image, rounded_box, segment_distance, smoothstep, mask_image

LAMP_COLOURS = {
    "green": (0.25, 0.92, 0.38),
    "blue": (0.28, 0.58, 1.00),
    "white": (1.00, 0.97, 0.90),
    "orange": (1.00, 0.55, 0.12),
    "red": (1.00, 0.20, 0.15),
    "yellow": (1.00, 0.84, 0.18),
}


def lamp(colour, lit, size=119):
    """A panel lamp: chrome bezel around a domed glass lens, lit or dark."""
    c = Canvas(size, size, 3)
    cx = cy = size / 2.0
    dx, dy, r, th = c.polar(cx, cy)
    col = np.asarray(colour)
    bezel_r, lens_r = 52.0, 41.0
    if lit:  # light spilling onto the panel around the bezel
        c.paint(0.6 * np.exp(-np.maximum(r - bezel_r, 0) ** 2 / (2 * 3.5 ** 2)) * (r > bezel_r - 1), col)
    c.paint(0.45 * (1 - smoothstep(bezel_r - 1, bezel_r + 4, np.hypot(dx - 1, dy - 2.5))), (0, 0, 0))
    # Bezel: a knurled chrome ring lit from above.
    ring = 0.55 + 0.30 * (-dy / np.maximum(r, 1e-6)) + 0.06 * np.cos(60 * th)
    ring = ring * (0.8 + 0.2 * smoothstep(bezel_r, bezel_r - 5, r))
    c.paint(c.cover(r - bezel_r), np.stack([ring, ring, ring * 1.03], -1))
    inner = 0.75 - 0.45 * (-dy / np.maximum(r, 1e-6))  # the inner chamfer faces the other way
    c.paint(c.cover(r - (lens_r + 4.0)), np.stack([inner, inner, inner], -1))
    c.paint(c.cover(r - (lens_r + 0.8)), (0.04, 0.04, 0.04))
    # Lens.
    q = np.clip(r / lens_r, 0, 1)
    if lit:
        core = np.exp(-(q ** 2) / 0.45)
        rgb = col[None, None, :] * (0.70 + 0.40 * core[..., None]) + (1 - col[None, None, :]) * 0.85 * core[..., None] ** 1.5
    else:
        rgb = col[None, None, :] * (0.10 + 0.10 * (1 - q)[..., None]) + 0.03
    rgb = rgb * (1 - 0.25 * smoothstep(0.7, 1.0, q))[..., None]
    # Fresnel-cut rings of the glass.
    rgb = rgb * (1 + (0.06 if lit else 0.15) * np.cos(r * 1.3) * (q < 0.95))[..., None]
    c.paint(c.cover(r - lens_r), np.clip(rgb, 0, 1))
    # Specular window reflection, top left.
    hl = np.exp(-(((dx + 13) / 12) ** 2 + ((dy + 17) / 7) ** 2))
    c.paint(c.cover(r - lens_r) * (0.55 if lit else 0.40) * hl, (1, 1, 1))
    return c.result()


def lamp_shadow(size=64):
    """Laid over a dark lamp so its lens reads as unlit and recessed."""
    c = Canvas(size, size, 3)
    cx, cy = 31.5, 20.5
    r = np.hypot(c.X - cx, c.Y - cy)
    a = (0.30 + 0.30 * smoothstep(cy - 20, cy + 20, c.Y)) * (1 - smoothstep(19.5, 23.0, r))
    c.paint(a, (0, 0, 0))
    return c.result()


def toggle_switch(on, w=186, h=79):
    """Slide switch: the cap sits left for the input, right for the output."""
    c = Canvas(w, h, 3)
    X, Y = c.X, c.Y
    c.paint(0.35 * (1 - smoothstep(-2, 5, rounded_box(X, Y, 10, 14, 178, 73, 18))), (0, 0, 0))
    plate = 0.70 + 0.18 * smoothstep(70, 8, Y)
    c.paint(c.cover(rounded_box(X, Y, 8, 8, 178, 70, 18)), np.stack([plate] * 3, -1))
    slot = 0.06 + 0.08 * smoothstep(20, 60, Y)
    c.paint(c.cover(rounded_box(X, Y, 22, 20, 164, 58, 12)), np.stack([slot, slot, slot * 1.1], -1))
    # Amber position marks at both ends of the slot; the chosen side is lit.
    for x, lit in ((34, not on), (152, on)):
        d = np.hypot(X - x, Y - 39) - 3.2
        c.paint(c.cover(d), (1.0, 0.62, 0.12) if lit else (0.25, 0.17, 0.08))
        if lit:
            c.paint(0.35 * np.exp(-np.maximum(d, 0) ** 2 / 12.0), (1.0, 0.62, 0.12))
    x0 = 98 if on else 44
    x1 = x0 + 46
    c.paint(0.5 * (1 - smoothstep(-1, 4, rounded_box(X, Y, x0 + 2, 18, x1 + 3, 62, 8))), (0, 0, 0))
    cap = 0.78 + 0.16 * smoothstep(56, 18, Y)
    ridges = 0.06 * np.cos((X - x0) * np.pi / 3.0) * ((X > x0 + 8) & (X < x1 - 8))
    cap = cap + ridges
    c.paint(c.cover(rounded_box(X, Y, x0, 16, x1, 60, 7)), np.stack([cap, cap, cap * 1.02], -1))
    c.paint(c.cover(np.abs(rounded_box(X, Y, x0, 16, x1, 60, 7)) - 0.5) * 0.5, (0.2, 0.2, 0.2))
    return c.result()


def padlock(locked, size=64):
    """Lock overlay: brass body with a steel shackle and a dark outline that reads at 13 px."""
    c = Canvas(size, size, 4)
    X, Y = c.X, c.Y
    outline = (0.08, 0.07, 0.05)
    body = rounded_box(X, Y, 12, 28, 52, 58, 5)
    # Shackle: a U of two legs and an arc; open locks swing the right leg up and out.
    ring_cx, ring_cy, ring_r = 32.0, 26.0, 12.0
    lift = 0.0 if locked else 8.0
    dx, dy = X - ring_cx, Y - (ring_cy - lift)
    arc = np.where(dy < 0, np.abs(np.hypot(dx, dy) - ring_r), 1e9)
    left_leg = segment_distance(X, Y, ring_cx - ring_r, ring_cy - lift, ring_cx - ring_r, 30 - lift, 0.0)
    right_leg = segment_distance(X, Y, ring_cx + ring_r, ring_cy - lift, ring_cx + ring_r, 30, 0.0)
    if not locked:
        left_leg = segment_distance(X, Y, ring_cx - ring_r, ring_cy - lift, ring_cx - ring_r, ring_cy - lift + 3,
                                    0.0)
    shackle = np.minimum.reduce([arc, left_leg, right_leg])
    c.paint(c.cover(shackle - 6.0), outline)
    steel = 0.62 + 0.25 * smoothstep(20, 5, Y)
    c.paint(c.cover(shackle - 3.2), np.stack([steel, steel, steel * 1.05], -1))
    c.paint(c.cover(body - 2.5), outline)
    brass = np.stack([0.95 - 0.004 * (Y - 28) * 6, 0.74 - 0.005 * (Y - 28) * 6, 0.25 - 0.002 * (Y - 28) * 6], -1)
    c.paint(c.cover(body + 0.5), np.clip(brass, 0, 1))
    hole = np.minimum(np.hypot(X - 32, Y - 40) - 4.0, segment_distance(X, Y, 32, 40, 32, 49, 1.8))
    c.paint(c.cover(hole), outline)
    return c.result()


def la_image(mask, grey):
    la = np.stack([np.full(mask.shape, grey / 255.0), mask], -1)
    return Image.fromarray(np.clip(np.rint(la * 255), 0, 255).astype(np.uint8), "LA")


def rgba_from_mask(mask, rgb):
    h, w = mask.shape
    out = np.zeros((h, w, 4))
    out[..., :3] = np.asarray(rgb)[None, None, :]
    out[..., 3] = mask
    return to_image(out)


# Top-bar pictures sit on the dark boxes of the top bar: light grey when idle, near white
# when pressed, with a faint halo behind the pressed picture.

IDLE, PRESSED = 176, 246


def with_halo(mask, pressed, spread=2.0):
    if not pressed:
        return mask
    from PIL import ImageFilter
    img = Image.fromarray(np.clip(mask * 255, 0, 255).astype(np.uint8), "L")
    blur = np.asarray(img.filter(ImageFilter.GaussianBlur(spread)), np.float64) / 255.0
    return np.maximum(mask, 0.35 * blur)


def arrow(up, pressed):
    def draw(d, s):
        cx, top, bottom = 21 * s, 6 * s, 18 * s
        pts = [(cx - 8 * s, bottom), (cx + 8 * s, bottom), (cx, top)] if up else \
              [(cx - 8 * s, top), (cx + 8 * s, top), (cx, bottom)]
        d.polygon(pts, fill=255)
    return la_image(with_halo(mask_image(42, 24, draw), pressed), PRESSED if pressed else IDLE)


def floppy(d, s):
    d.rounded_rectangle([18 * s, 8 * s, 44 * s, 42 * s], radius=3 * s, fill=255)
    d.rectangle([23 * s, 8 * s, 38 * s, 18 * s], fill=0)
    d.rectangle([33 * s, 10 * s, 36 * s, 16 * s], fill=255)
    d.rounded_rectangle([22 * s, 25 * s, 40 * s, 39 * s], radius=1 * s, fill=0)
    for y in (29, 33):
        d.line([25 * s, y * s, 37 * s, y * s], fill=255, width=int(1.2 * s))


def trash(d, s):
    d.rounded_rectangle([20 * s, 11 * s, 42 * s, 15 * s], radius=1 * s, fill=255)
    d.rounded_rectangle([27 * s, 7 * s, 35 * s, 12 * s], radius=1.5 * s, outline=255, width=int(2 * s))
    d.polygon([(21.5 * s, 17 * s), (40.5 * s, 17 * s), (38.5 * s, 43 * s), (23.5 * s, 43 * s)], fill=255)
    for x in (27, 31, 35):
        d.line([x * s, 21 * s, x * s, 39 * s], fill=0, width=int(1.6 * s))


def dice(d, s):
    d.rounded_rectangle([17 * s, 9 * s, 45 * s, 37 * s], radius=5 * s, fill=255)
    for px, py in ((23, 15), (39, 15), (31, 23), (23, 31), (39, 31)):
        d.ellipse([(px - 2.5) * s, (py - 2.5) * s, (px + 2.5) * s, (py + 2.5) * s], fill=0)
    d.line([14 * s, 42 * s, 48 * s, 42 * s], fill=255, width=int(1.5 * s))


def bell(d, s):
    d.chord([9 * s, 7 * s, 31 * s, 33 * s], 180, 360, fill=255)
    d.polygon([(9 * s, 20 * s), (31 * s, 20 * s), (33 * s, 29 * s), (7 * s, 29 * s)], fill=255)
    d.rounded_rectangle([6 * s, 28 * s, 34 * s, 31 * s], radius=1.5 * s, fill=255)
    d.ellipse([16.5 * s, 31 * s, 23.5 * s, 36 * s], fill=255)
    d.ellipse([18.5 * s, 4.5 * s, 21.5 * s, 8.5 * s], fill=255)


def dots(d, s):
    for y in (11, 20, 29):
        d.ellipse([17 * s, (y - 3) * s, 23 * s, (y + 3) * s], fill=255)


def power(d, s):
    d.arc([8 * s, 8 * s, 32 * s, 32 * s], -60, 240, fill=255, width=int(3.4 * s))
    d.rounded_rectangle([18.3 * s, 4 * s, 21.7 * s, 20 * s], radius=1.7 * s, fill=255)


def icon(draw, w, h, pressed):
    return with_halo(mask_image(w, h, draw), pressed)


def topbar_images():
    """Returns {file name: PIL image} for the sixteen top-bar pictures, in their stored modes."""
    out = {}
    for state, pressed in (("on", True), ("off", False)):
        grey = PRESSED if pressed else IDLE
        out[f"prev_{state}_2x.png"] = arrow(True, pressed)
        out[f"next_{state}_2x.png"] = arrow(False, pressed)
        rgb = (grey / 255.0,) * 3
        out[f"save_{state}_2x.png"] = ("P", rgba_from_mask(icon(floppy, 62, 50, pressed), rgb))
        out[f"delete_{state}_2x.png"] = rgba_from_mask(icon(trash, 62, 50, pressed), rgb)
        out[f"random_{state}_2x.png"] = ("P", rgba_from_mask(icon(dice, 62, 50, pressed), rgb))
        out[f"bell_{state}_2x.png"] = la_image(icon(bell, 40, 40, pressed), grey)
        out[f"more_{state}_2x.png"] = ("P4", rgba_from_mask(icon(dots, 40, 40, pressed), rgb))
    # The bypass picture named "on" shows the effect running: bright; "off" is dimmed.
    out["bypass_on_2x.png"] = la_image(icon(power, 40, 40, True), PRESSED)
    out["bypass_off_2x.png"] = la_image(icon(power, 40, 40, False), 120)
    return out
