# SPDX-License-Identifier: GPL-3.0-or-later
"""Film strips of the knobs and the level meter, and the knob shadows."""

import numpy as np
from PIL import Image, ImageDraw

from render import Canvas, to_image, radial_stroke, segment_distance, smoothstep, font

FRAMES = 129
SWEEP = np.radians(135.0)  # pointer travel either side of the top


def frame_angle(i):
    return -SWEEP + 2.0 * SWEEP * i / (FRAMES - 1)


def ticks(c, cx, cy, r0, r1, colour, major=11, minor_per=1, width=1.1):
    """Scale marks around a knob; the ends and the centre are drawn longer."""
    count = (major - 1) * (minor_per + 1) + 1
    dist = np.full(c.X.shape, 1e9)
    for k in range(count):
        a = -SWEEP + 2.0 * SWEEP * k / (count - 1)
        is_major = k % (minor_per + 1) == 0
        long_tick = k in (0, count - 1, (count - 1) // 2)
        inner = r0 - (2.5 if long_tick else 0.0) if is_major else r0 + (r1 - r0) * 0.45
        hw = width * (0.55 if is_major else 0.4)
        dist = np.minimum(dist, radial_stroke(cx, cy, a, inner, r1, hw, c.X, c.Y))
    c.paint(c.cover(dist), colour)


def knurl(theta, angle, count):
    return 0.5 + 0.5 * np.cos(count * (theta - angle))


def spun_metal(r, theta, base, rings):
    """Spun aluminium: concentric grain plus a static two-lobed sheen from the light."""
    grain = rings[np.clip((r * 6).astype(int), 0, len(rings) - 1)]
    sheen = 0.10 * np.cos(2.0 * (theta + 0.5)) + 0.05 * np.cos(4.0 * (theta + 0.5))
    return base + sheen + grain


def shade_light(dy, r, amount):
    """Brighter toward the top (light from above)."""
    return amount * (-dy / np.maximum(r, 1e-6))


def render_skirted(size, angle, rings, *, cap_colour, ridge_count, pointer_colour, tick_colour,
                   skirt_r, cap_r, tick_r0, tick_r1, contact_shadow):
    c = Canvas(size, size, 3)
    cx = cy = size / 2.0
    dx, dy, r, th = c.polar(cx, cy)
    ticks(c, cx, cy, tick_r0, tick_r1, tick_colour, width=size / 70.0)
    # Contact shadow on the panel right under the skirt.
    sr = np.hypot(dx - 0.8, dy - 1.6)
    c.paint(0.55 * (1 - smoothstep(skirt_r - 1.5, skirt_r + 3.5, sr)), (0, 0, 0))
    # Skirt: dark anodised cone with knurled rim; lit from above.
    cone = 0.16 + 0.10 * (r - cap_r) / (skirt_r - cap_r) + shade_light(dy, r, 0.05)
    rim = smoothstep(skirt_r - 6.0, skirt_r - 4.0, r)
    ridges = knurl(th, angle, ridge_count)
    skirt = cone * (1 - rim) + rim * (0.10 + 0.16 * ridges + shade_light(dy, r, 0.06))
    skirt = skirt + 0.10 * np.cos(th + 0.4) ** 8 * (1 - rim)  # soft highlight top-left
    c.paint(c.cover(r - skirt_r), np.stack([skirt, skirt, skirt * 1.04], -1))
    # Engraved index line on the skirt.
    c.paint(c.cover(radial_stroke(cx, cy, angle, cap_r + 2.0, skirt_r - 2.0, size / 110.0, c.X, c.Y)),
            pointer_colour)
    # Cap: bevelled edge, then spun metal face.
    c.paint(c.cover(r - cap_r), (0.05, 0.05, 0.05))
    face_r = cap_r - size / 90.0
    bevel = smoothstep(face_r - 3.0, face_r, r)
    metal = spun_metal(r, th, 0.0, rings)
    v = np.clip(np.asarray(cap_colour)[None, None, :] * (1.0 + metal[..., None])
                + (shade_light(dy, r, 0.10) * (1 - bevel) + bevel * shade_light(dy, r, 0.35))[..., None],
                0, 1)
    c.paint(c.cover(r - face_r), v)
    # Pointer groove on the cap, dark with a thin light lip.
    c.paint(c.cover(radial_stroke(cx, cy, angle, cap_r * 0.35, face_r - 3.0, size / 60.0, c.X, c.Y)),
            (0.06, 0.06, 0.07))
    c.paint(0.6 * c.cover(radial_stroke(cx + 0.6, cy + 0.8, angle, cap_r * 0.36, face_r - 3.4, size / 220.0,
                                        c.X, c.Y)), (0.95, 0.95, 0.95))
    return c.result()


def render_bare(size, angle, rings):
    """Black plastic knob with a white line, the small controls of the light panel."""
    c = Canvas(size, size, 3)
    cx = cy = size / 2.0
    dx, dy, r, th = c.polar(cx, cy)
    body_r = size * 0.37
    ticks(c, cx, cy, size * 0.425, size * 0.485, (0.14, 0.14, 0.15), width=size / 60.0)
    # Soft drop shadow cast down-right onto the panel.
    sr = np.hypot(dx - size * 0.025, dy - size * 0.05)
    c.paint(0.5 * np.exp(-np.maximum(sr - body_r + 2.0, 0) ** 2 / (2 * (size * 0.035) ** 2)), (0, 0, 0))
    ridges = knurl(th, angle, 30)
    side = 0.08 + 0.07 * ridges + shade_light(dy, r, 0.05)
    c.paint(c.cover(r - body_r), np.stack([side, side, side], -1))
    top_r = body_r - size * 0.045
    dome = 1.0 - (r / top_r) ** 2
    top = 0.13 + 0.07 * dome + shade_light(dy, r, 0.07) + rings[np.clip((r * 4).astype(int), 0, len(rings) - 1)] * 0.4
    top = top + 0.22 * np.exp(-((dx + top_r * 0.35) ** 2 + (dy + top_r * 0.45) ** 2) / (2 * (top_r * 0.3) ** 2))
    c.paint(c.cover(r - top_r), np.stack([top, top, top * 1.03], -1))
    c.paint(c.cover(radial_stroke(cx, cy, angle, top_r * 0.30, body_r - 1.0, size / 75.0, c.X, c.Y)),
            (0.93, 0.93, 0.90))
    return c.result()


def film_strip(frames):
    h, w = frames[0].shape[:2]
    strip = np.concatenate(frames, axis=0)
    assert strip.shape[0] == h * FRAMES
    return to_image(strip)


def rings_for(rng, n=4000, strength=0.035):
    return rng.standard_normal(n) * strength


def big_knob(rng):
    rings = rings_for(rng)
    return film_strip([render_skirted(140, frame_angle(i), rings, cap_colour=(0.74, 0.75, 0.77), ridge_count=48,
                                      pointer_colour=(0.92, 0.92, 0.90), tick_colour=(0.80, 0.80, 0.80),
                                      skirt_r=56.0, cap_r=39.0, tick_r0=61.0, tick_r1=68.5,
                                      contact_shadow=True) for i in range(FRAMES)])


def small_knob(rng):
    rings = rings_for(rng)
    return film_strip([render_skirted(98, frame_angle(i), rings, cap_colour=(0.80, 0.42, 0.20), ridge_count=36,
                                      pointer_colour=(0.92, 0.92, 0.90), tick_colour=(0.14, 0.14, 0.15),
                                      skirt_r=38.0, cap_r=26.0, tick_r0=42.0, tick_r1=47.5,
                                      contact_shadow=True) for i in range(FRAMES)])


def bare_knob(rng):
    rings = rings_for(rng, strength=0.02)
    return film_strip([render_bare(120, frame_angle(i), rings) for i in range(FRAMES)])


def knob_shadow(w, h, body_r, offset):
    """Grey + alpha shadow laid behind a knob."""
    c = Canvas(w, h, 2)
    cx, cy = w / 2.0 + offset[0], h / 2.0 + offset[1]
    r = np.hypot(c.X - cx, c.Y - cy)
    a = 0.65 * np.exp(-np.maximum(r - body_r * 0.92, 0) ** 2 / (2 * (body_r * 0.12) ** 2))
    c.paint(a, (0, 0, 0))
    rgba = c.result()
    la = np.stack([np.zeros_like(rgba[..., 3]), rgba[..., 3]], -1)
    return Image.fromarray(np.clip(np.rint(la * 255), 0, 255).astype(np.uint8), "LA")


# --- Level meter -------------------------------------------------------------------

METER_W, METER_H = 252, 80
PIVOT = (126.0, 130.0)
METER_RADIUS = 100.0
METER_SWEEP = np.radians(47.0)


def meter_angle(v):
    return -METER_SWEEP + 2.0 * METER_SWEEP * v


def db_to_position(db):
    """The needle moves linearly with level; 0 VU sits at half scale."""
    return 0.5 * 10.0 ** (db / 20.0)


def meter_face():
    s = 4
    W, H = METER_W * s, METER_H * s
    ys, xs = np.mgrid[0:H, 0:W] / s
    # Warm back-lit card, brightest in the middle.
    glow = np.exp(-(((xs - 126) / 150) ** 2 + ((ys - 52) / 70) ** 2))
    face = np.stack([0.86 + 0.12 * glow, 0.79 + 0.13 * glow, 0.58 + 0.12 * glow], -1)
    img = Image.fromarray(np.clip(face * 255, 0, 255).astype(np.uint8), "RGB")
    d = ImageDraw.Draw(img)
    px, py = PIVOT[0] * s, PIVOT[1] * s
    ink = (34, 30, 26)
    red = (196, 40, 30)

    def arc(r, a0, a1, width, colour):
        box = [px - r * s, py - r * s, px + r * s, py + r * s]
        d.arc(box, np.degrees(a0) - 90, np.degrees(a1) - 90, fill=colour, width=int(width * s))

    zero = meter_angle(db_to_position(0.0))
    arc(METER_RADIUS - 12, -METER_SWEEP, zero, 1.2, ink)
    arc(METER_RADIUS - 12, zero, METER_SWEEP, 1.2, red)
    arc(METER_RADIUS - 15, zero, METER_SWEEP, 4.0, red)
    small = font("Semibold", 10 * s)
    for db, label in [(-20, "20"), (-10, "10"), (-7, "7"), (-5, "5"), (-3, "3"), (-2, ""), (-1, ""), (0, "0"),
                      (1, ""), (2, ""), (3, "3"), (6, "6")]:
        a = meter_angle(db_to_position(db))
        colour = red if db > 0 else ink
        r0 = METER_RADIUS - 12
        r1 = METER_RADIUS - (4 if label else 7)
        sx, sy = np.sin(a), -np.cos(a)
        d.line([px + sx * r0 * s, py + sy * r0 * s, px + sx * r1 * s, py + sy * r1 * s], fill=colour,
               width=int(1.4 * s))
        if label:
            rl = METER_RADIUS + 5
            d.text((px + sx * rl * s, py + sy * rl * s), label, font=small, fill=colour, anchor="mm")
    d.text((px - 104 * s, 14 * s), "-", font=font("Bold", 13 * s), fill=ink, anchor="mm")
    d.text((px + 104 * s, 14 * s), "+", font=font("Bold", 13 * s), fill=red, anchor="mm")
    d.text((px, 56 * s), "VU", font=font("Bold", 15 * s), fill=ink, anchor="mm")
    d.text((px + 92 * s, 68 * s), "ZX", font=font("Regular", 7 * s), fill=(120, 104, 80), anchor="mm")
    face = np.asarray(img.resize((METER_W, METER_H), Image.BOX), np.float64) / 255.0
    return face


def meter_frame(face, v):
    c = Canvas(METER_W, METER_H, 3)
    c.paint(np.ones(c.X.shape), face.repeat(3, 0).repeat(3, 1))
    a = meter_angle(v)
    # Needle shadow on the card, then the needle itself; the pivot cover hides its root.
    c.paint(0.25 * c.cover(radial_stroke(PIVOT[0] + 2.5, PIVOT[1] + 1.5, a, 52, METER_RADIUS - 2, 1.3, c.X, c.Y)),
            (0.2, 0.15, 0.05))
    c.paint(c.cover(radial_stroke(PIVOT[0], PIVOT[1], a, 40, METER_RADIUS - 3, 0.8, c.X, c.Y)), (0.08, 0.07, 0.07))
    pr = np.hypot(c.X - PIVOT[0], c.Y - PIVOT[1])
    cover_col = 0.12 + 0.06 * np.clip((PIVOT[1] - c.Y) / 60, 0, 1)
    c.paint(c.cover(pr - 56), np.stack([cover_col] * 3, -1))
    c.paint(c.cover(np.abs(pr - 56) - 0.6) * 0.6, (0.45, 0.45, 0.45))
    # Glass: a faint diagonal reflection and a dark inner rim.
    refl = 0.10 * smoothstep(0, 1, 1 - np.abs((c.X * 0.35 + c.Y) - 40) / 22)
    c.paint(refl, (1, 1, 1))
    edge = np.minimum.reduce([c.X, c.Y, METER_W - c.X, METER_H - c.Y])
    c.paint(0.55 * (1 - smoothstep(0, 5, edge)), (0.05, 0.04, 0.03))
    return c.result()


def meter():
    face = meter_face()
    return film_strip([meter_frame(face, i / (FRAMES - 1)) for i in range(FRAMES)])
