# SPDX-License-Identifier: GPL-3.0-or-later
"""Panel backgrounds (stored at twice the 1000 x 330 panel) and the schematic drawing."""

import numpy as np
from PIL import Image, ImageDraw

from render import brushed_noise, font, rounded_box, smoothstep

W, H = 2000, 660
TOP = 92          # height of the top bar in image pixels
SPLIT = 1268      # left edge of the dark output section


def screw(img, x, y, r, rng):
    """A slotted screw head with a random slot angle."""
    d = ImageDraw.Draw(img, "RGBA")
    d.ellipse([x - r - 2, y - r - 1, x + r + 2, y + r + 3], fill=(0, 0, 0, 70))
    d.ellipse([x - r, y - r, x + r, y + r], fill=(150, 152, 156, 255), outline=(70, 70, 72, 255), width=2)
    d.ellipse([x - r + 3, y - r + 3, x + r - 4, y + r - 4], fill=(186, 188, 192, 255))
    a = rng.uniform(0, np.pi)
    sx, sy = np.cos(a) * (r - 3), np.sin(a) * (r - 3)
    d.line([x - sx, y - sy, x + sx, y + sy], fill=(52, 52, 56, 255), width=4)
    d.line([x - sx + 1, y - sy + 2, x + sx + 1, y + sy + 2], fill=(215, 215, 218, 160), width=1)


def engraved_text(img, xy, text, fnt, colour, anchor="mm", light=(255, 255, 255, 90), spacing=0):
    d = ImageDraw.Draw(img, "RGBA")
    if spacing:
        # Hand-spaced capitals: draw letter by letter around the anchor point.
        widths = [d.textlength(ch, font=fnt) for ch in text]
        total = sum(widths) + spacing * (len(text) - 1)
        x = xy[0] - total / 2
        for ch, wdt in zip(text, widths):
            d.text((x + 1, xy[1] + 2), ch, font=fnt, fill=light, anchor="lm")
            d.text((x, xy[1]), ch, font=fnt, fill=colour, anchor="lm")
            x += wdt + spacing
        return
    d.text((xy[0] + 1, xy[1] + 2), text, font=fnt, fill=light, anchor=anchor)
    d.text(xy, text, font=fnt, fill=colour, anchor=anchor)


def background_full(rng):
    ys, xs = np.mgrid[0:H, 0:W].astype(np.float64)
    grain = brushed_noise(rng, H, W, 160, 0.020)
    # Light brushed aluminium for the main plate, a little darker toward the bottom.
    light = 0.80 - 0.05 * (ys - TOP) / (H - TOP) + grain
    rgb = np.stack([light, light * 0.995, light * 0.985], -1)
    # Dark anodised output section.
    dark = 0.165 + grain * 0.5 - 0.02 * (ys - TOP) / (H - TOP)
    dark_rgb = np.stack([dark, dark * 1.01, dark * 1.05], -1)
    right = smoothstep(SPLIT - 0.5, SPLIT + 0.5, xs)[..., None]
    rgb = rgb * (1 - right) + dark_rgb * right
    # Seam between the two plates: a shadowed groove with a lit lip.
    rgb *= (1 - 0.55 * np.exp(-((xs - SPLIT + 3) / 2.0) ** 2))[..., None]
    rgb += 0.10 * np.exp(-((xs - SPLIT - 2) / 1.2) ** 2)[..., None] * (ys > TOP)[..., None]
    # Top bar: smooth light grey strip with a groove under it.
    bar = 0.85 - 0.06 * ys / TOP + grain * 0.4
    top = (ys < TOP)[..., None]
    rgb = np.where(top, np.stack([bar, bar, bar * 0.99], -1), rgb)
    rgb *= (1 - 0.6 * np.exp(-((ys - TOP - 1) / 1.5) ** 2))[..., None]
    rgb += 0.10 * np.exp(-((ys - TOP - 4) / 1.5) ** 2)[..., None]
    # Recesses: meter window and switch well, darkened inside with a soft inner shadow.
    for x0, y0, x1, y1, rad in ((130, 208, 406, 312, 14), (96, 496, 294, 586, 22)):
        dist = rounded_box(xs, ys, x0, y0, x1, y1, rad)
        inside = smoothstep(0.5, -0.5, dist)
        shade = 0.55 + 0.35 * smoothstep(-1, -14, dist) * smoothstep(y0, y0 + 30, ys)
        rgb *= (1 - inside * (1 - shade))[..., None]
        rgb += (0.16 * np.exp(-(dist / 1.3) ** 2) * (ys > (y0 + y1) / 2))[..., None]
    rgb = np.clip(rgb, 0, 1)
    img = Image.fromarray(np.rint(rgb * 255).astype(np.uint8), "RGB").convert("RGBA")

    d = ImageDraw.Draw(img, "RGBA")
    ink = (37, 37, 39, 255)
    # Engraved group lines under the lamp and knob headings.
    # Engraved line between the lamp row and the knob row.
    d.line([456, 358, 1204, 358], fill=(37, 37, 39, 150), width=2)
    d.line([456, 360, 1204, 360], fill=(255, 255, 255, 90), width=1)
    # Band colour chips under the band numbers, matching the lamps.
    chips = [(70, 200, 90), (70, 140, 240), (235, 230, 215), (240, 140, 40)]
    for k, col in enumerate(chips):
        cx = 2 * (354 + 62 * k) + 59
        d.rounded_rectangle([cx - 18, 624, cx + 18, 629], radius=2, fill=col + (255,))
        d.rounded_rectangle([cx - 18, 624, cx + 18, 629], radius=2, outline=(0, 0, 0, 80), width=1)
    # Name plate on the dark section (its area also opens the schematic).
    plate_rgb = np.zeros((248, 634, 3))
    py, px = np.mgrid[0:248, 0:634].astype(np.float64)
    steel = 0.72 + brushed_noise(rng, 248, 634, 90, 0.03) + 0.06 * smoothstep(248, 0, py)
    plate_rgb[...] = np.stack([steel, steel, steel * 1.02], -1)[...]
    pd = rounded_box(px, py, 10, 10, 624, 238, 12)
    alpha = smoothstep(0.5, -0.5, pd)
    plate_rgb *= (1 - 0.35 * np.exp(-((pd + 2) / 2.0) ** 2) * (py > 120))[..., None]
    plate_rgb += (0.25 * np.exp(-((pd + 2) / 2.0) ** 2) * (py < 120))[..., None]
    plate = Image.fromarray(np.clip(np.rint(np.dstack([np.clip(plate_rgb, 0, 1), alpha]) * 255), 0, 255)
                            .astype(np.uint8), "RGBA")
    shadow = Image.new("RGBA", plate.size, (0, 0, 0, 0))
    shadow.putalpha(Image.fromarray((alpha * 150).astype(np.uint8)))
    img.alpha_composite(shadow, (1298 + 4, 388 + 7))
    img.alpha_composite(plate, (1298, 388))
    cx = 1298 + 317
    engraved_text(img, (cx, 388 + 96), "BRINDLEWAX", font("ExtraBold", 74), ink, spacing=9)
    d.line([cx - 250, 388 + 150, cx + 250, 388 + 150], fill=(37, 37, 39, 200), width=2)
    engraved_text(img, (cx, 388 + 184), "ZARVEX  \u2022  FOUR-BAND COMPANDER", font("Semibold", 26), ink, spacing=3)
    for sx, sy in ((1298 + 30, 388 + 30), (1298 + 604, 388 + 30), (1298 + 30, 388 + 218), (1298 + 604, 388 + 218)):
        screw(img, sx, sy, 9, rng)
    # Panel screws.
    for sx, sy in ((24, 118), (24, 634), (1242, 118), (1242, 634), (1296, 118), (1976, 118), (1976, 634)):
        screw(img, sx, sy, 11, rng)
    return img.convert("RGB")


# --- Schematic -----------------------------------------------------------------------

BLUE = (22, 58, 118)
LINE = (226, 236, 250)
FAINT = (120, 156, 204)


class Sheet:
    def __init__(self, rng):
        ys, xs = np.mgrid[0:H, 0:W].astype(np.float64)
        paper = 1.0 + rng.standard_normal((H, W)) * 0.025 - 0.10 * (((xs - 1000) / 1400) ** 2 + ((ys - 330) / 600) ** 2)
        base = np.asarray(BLUE, np.float64)[None, None, :] * paper[..., None]
        grid_minor = ((xs % 20) < 1) | ((ys % 20) < 1)
        grid_major = ((xs % 100) < 1.5) | ((ys % 100) < 1.5)
        base = base + grid_minor[..., None] * 14 + grid_major[..., None] * 22
        self.img = Image.fromarray(np.clip(np.rint(base), 0, 255).astype(np.uint8), "RGB")
        self.d = ImageDraw.Draw(self.img)
        self.label_font = font("CondBold", 21)
        self.small_font = font("Semibold", 15)
        self.tiny_font = font("Regular", 13)

    def line(self, pts, width=3, colour=LINE):
        self.d.line(pts, fill=colour, width=width, joint="curve")

    def arrow_to(self, x0, y0, x1, y1, width=3):
        self.line([(x0, y0), (x1, y1)], width)
        a = np.arctan2(y1 - y0, x1 - x0)
        s = 12
        p1 = (x1 - s * np.cos(a) + s * 0.45 * np.sin(a), y1 - s * np.sin(a) - s * 0.45 * np.cos(a))
        p2 = (x1 - s * np.cos(a) - s * 0.45 * np.sin(a), y1 - s * np.sin(a) + s * 0.45 * np.cos(a))
        self.d.polygon([(x1, y1), p1, p2], fill=LINE)

    def box(self, x, y, w, h, title, sub=None):
        self.d.rectangle([x, y - h / 2, x + w, y + h / 2], outline=LINE, width=3)
        if sub:
            self.d.text((x + w / 2, y - 9), title, font=self.label_font, fill=LINE, anchor="mm")
            self.d.text((x + w / 2, y + 13), sub, font=self.tiny_font, fill=LINE, anchor="mm")
        else:
            self.d.text((x + w / 2, y), title, font=self.label_font, fill=LINE, anchor="mm")

    def amp(self, x, y, size, title):
        self.d.polygon([(x, y - size / 2), (x, y + size / 2), (x + size * 0.9, y)], outline=LINE, width=3)
        self.d.text((x + size * 0.45, y - size / 2 - 14), title, font=self.small_font, fill=LINE, anchor="mm")

    def node(self, x, y, r=6):
        self.d.ellipse([x - r, y - r, x + r, y + r], fill=LINE)

    def jack(self, x, y, title):
        self.d.ellipse([x - 16, y - 16, x + 16, y + 16], outline=LINE, width=3)
        self.d.ellipse([x - 6, y - 6, x + 6, y + 6], fill=LINE)
        self.d.text((x, y + 34), title, font=self.label_font, fill=LINE, anchor="mm")

    def summer(self, x, y, r=26):
        self.d.ellipse([x - r, y - r, x + r, y + r], outline=LINE, width=3)
        self.line([(x - 12, y), (x + 12, y)], 3)
        self.line([(x, y - 12), (x, y + 12)], 3)


def schematic(rng):
    s = Sheet(rng)
    d = s.d
    # Drawing frame with zone letters and numbers.
    d.rectangle([14, 14, W - 15, H - 15], outline=LINE, width=3)
    d.rectangle([34, 34, W - 35, H - 35], outline=LINE, width=2)
    for k in range(8):
        x = 34 + (W - 68) * (k + 0.5) / 8
        for y in (24, H - 24):
            d.text((x, y), str(k + 1), font=s.tiny_font, fill=FAINT, anchor="mm")
        if k:
            xx = 34 + (W - 68) * k / 8
            d.line([xx, 14, xx, 34], fill=LINE, width=2)
            d.line([xx, H - 34, xx, H - 14], fill=LINE, width=2)
    for k, letter in enumerate("ABCD"):
        y = 34 + (H - 68) * (k + 0.5) / 4
        for x in (24, W - 24):
            d.text((x, y), letter, font=s.tiny_font, fill=FAINT, anchor="mm")

    yc = 300
    s.jack(90, yc, "IN")
    s.line([(106, yc), (150, yc)])
    s.amp(150, yc, 64, "INPUT")
    s.line([(208, yc), (262, yc)])
    s.node(262, yc)
    bands = [("LOW", "LP  < 80 Hz"), ("MID", "80 Hz - 3 kHz"), ("HIGH", "HP  > 3 kHz"), ("AIR", "HP  > 9 kHz")]
    rows = [180, 260, 340, 420]
    s.line([(262, rows[0]), (262, rows[-1])])
    xsum, ysum = 1270, 300
    for (name, band), y in zip(bands, rows):
        s.node(262, y, 5)
        s.arrow_to(262, y, 318, y)
        s.box(320, y, 170, 58, name, band)
        s.arrow_to(490, y, 548, y)
        s.box(550, y, 120, 58, "SAT", "soft curve")
        s.arrow_to(670, y, 728, y)
        s.box(730, y, 200, 58, "RMS COMP", "-40 dB  o + o\u00b2/80")
        s.line([(930, y), (990, y)])
        s.amp(990, y, 44, "")
        s.d.text((1045, y - 22), "VOL", font=s.small_font, fill=LINE, anchor="lm")
        s.line([(1030, y), (1150, y), (xsum - 20, ysum + (y - ysum) * 0.25)])
    # Attack and release control shared by the four compressors.
    d.line([915, rows[0] + 29, 915, 500], fill=FAINT, width=2)
    d.line([830, 500, 915, 500], fill=FAINT, width=2)
    s.d.text((830, 522), "ATTACK 0.1 - 30 ms   RELEASE 10 - 1000 ms   LINK", font=s.small_font, fill=LINE,
             anchor="mm")
    # Direct path over the top.
    s.line([(262, yc), (262, 120), (1100, 120)])
    s.amp(1100, 120, 44, "")
    s.d.text((1155, 98), "DIRECT", font=s.small_font, fill=LINE, anchor="lm")
    s.line([(1140, 120), (xsum, 120)])
    s.arrow_to(xsum, 120, xsum, ysum - 27)
    # Noise loop into the sum from below.
    s.d.ellipse([1150 - 26, 560 - 26, 1150 + 26, 560 + 26], outline=LINE, width=3)
    s.line([(1136, 562), (1142, 552), (1150, 566), (1158, 552), (1164, 562)], 3)
    s.d.text((1150, 604), "NOISE LOOP", font=s.small_font, fill=LINE, anchor="mm")
    s.line([(1176, 560), (xsum, 560)])
    s.arrow_to(xsum, 560, xsum, ysum + 27)
    s.summer(xsum, ysum)
    # Dry copy around the whole chain into the mix.
    s.line([(262, 120), (262, 70), (1420, 70)], width=2, colour=FAINT)
    s.d.text((700, 56), "DRY", font=s.small_font, fill=FAINT, anchor="mm")
    s.arrow_to(1420, 70, 1420, ysum - 40, width=2)
    s.arrow_to(xsum + 26, ysum, 1368, ysum)
    s.box(1370, ysum, 100, 80, "MIX", "dry / wet")
    s.arrow_to(1470, ysum, 1530, ysum)
    s.amp(1532, ysum, 64, "OUTPUT")
    s.line([(1590, ysum), (1640, ysum)])
    s.box(1640, ysum, 120, 58, "CLIP", "soft, optional")
    s.line([(1760, ysum), (1880, ysum)])
    s.jack(1896, ysum, "OUT")
    s.d.text((1700, 214), "OVERSAMPLED 2x - 16x", font=s.small_font, fill=FAINT, anchor="mm")

    # Title block in the lower right corner.
    x0, y0, x1, y1 = 1480, 446, W - 35, H - 35
    d.rectangle([x0, y0, x1, y1], fill=BLUE, outline=LINE, width=3)
    d.line([x0, y0 + 78, x1, y0 + 78], fill=LINE, width=2)
    d.line([x0, y0 + 122, x1, y0 + 122], fill=LINE, width=2)
    d.line([x0 + 250, y0 + 122, x0 + 250, y1], fill=LINE, width=2)
    d.text((x0 + 18, y0 + 40), "ZARVEX", font=font("ExtraBold", 52), fill=LINE, anchor="lm")
    d.text((x1 - 18, y0 + 28), "SIGNAL PATH", font=s.label_font, fill=LINE, anchor="rm")
    d.text((x1 - 18, y0 + 56), "FOUR-BAND COMPANDER", font=s.small_font, fill=LINE, anchor="rm")
    d.text((x0 + 18, y0 + 100), "BRINDLEWAX  AUDIO ENGINEERING", font=s.label_font, fill=LINE, anchor="lm")
    d.text((x0 + 18, y0 + 142), "DWG NO.", font=s.tiny_font, fill=FAINT, anchor="lm")
    d.text((x0 + 18, y0 + 164), "ZX-1031", font=s.label_font, fill=LINE, anchor="lm")
    d.text((x0 + 268, y0 + 142), "SCALE  NTS   REV  C", font=s.tiny_font, fill=FAINT, anchor="lm")
    d.text((x0 + 268, y0 + 164), "SHEET 1 OF 1", font=s.label_font, fill=LINE, anchor="lm")
    return s.img
