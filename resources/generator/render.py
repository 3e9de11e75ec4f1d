# SPDX-License-Identifier: GPL-3.0-or-later
"""Small analytic renderer used by the asset generator.

Shapes are described by signed distances (negative inside) evaluated on a
supersampled grid, so edges come out anti-aliased without any drawing library.
Layers are premultiplied RGBA float arrays of shape (h, w, 4)."""

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/open-sans"


def font(face, size):
    return ImageFont.truetype(f"{FONT_DIR}/OpenSans-{face}.ttf", size)


class Canvas:
    """A supersampled drawing surface of w x h output pixels."""

    def __init__(self, w, h, ss=3):
        self.w, self.h, self.ss = w, h, ss
        ys = (np.arange(h * ss) + 0.5) / ss
        xs = (np.arange(w * ss) + 0.5) / ss
        self.X, self.Y = np.meshgrid(xs, ys)
        self.rgba = np.zeros((h * ss, w * ss, 4), np.float64)

    def cover(self, dist):
        """Coverage of a shape given by its signed distance in output pixels."""
        return np.clip(0.5 - dist * self.ss, 0.0, 1.0)

    def paint(self, alpha, colour):
        """Composites colour (rgb tuple 0..1 or array h x w x 3) with alpha over the canvas."""
        alpha = np.asarray(alpha, np.float64)
        colour = np.asarray(colour, np.float64)
        if colour.ndim == 1:
            colour = colour[None, None, :]
        a = alpha[..., None]
        self.rgba[..., :3] = colour * a + self.rgba[..., :3] * (1.0 - a)
        self.rgba[..., 3:] = a + self.rgba[..., 3:] * (1.0 - a)

    def polar(self, cx, cy):
        dx, dy = self.X - cx, self.Y - cy
        r = np.hypot(dx, dy)
        theta = np.arctan2(dx, -dy)  # clockwise from the top
        return dx, dy, r, theta

    def result(self):
        """Box-filters the supersampled layer down to (h, w, 4) straight RGBA floats."""
        s = self.ss
        p = self.rgba.reshape(self.h, s, self.w, s, 4).mean(axis=(1, 3))
        out = p.copy()
        a = p[..., 3:]
        out[..., :3] = np.where(a > 1e-6, p[..., :3] / np.maximum(a, 1e-6), 0.0)
        return out


def to_image(rgba):
    arr = np.clip(np.rint(rgba * 255.0), 0, 255).astype(np.uint8)
    return Image.fromarray(arr, "RGBA")


def segment_distance(X, Y, x0, y0, x1, y1, half_width):
    """Distance to a straight stroke with round ends."""
    vx, vy = x1 - x0, y1 - y0
    wx, wy = X - x0, Y - y0
    t = np.clip((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0, 1.0)
    return np.hypot(wx - t * vx, wy - t * vy) - half_width


def radial_stroke(cx, cy, angle, r0, r1, half_width, X, Y):
    """Distance to a stroke along a radius; angle in radians clockwise from the top."""
    sx, sy = np.sin(angle), -np.cos(angle)
    return segment_distance(X, Y, cx + sx * r0, cy + sy * r0, cx + sx * r1, cy + sy * r1, half_width)


def rounded_box(X, Y, x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius
    qx, qy = np.abs(X - cx) - hx, np.abs(Y - cy) - hy
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return outside + inside - radius


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def brushed_noise(rng, h, w, length, strength):
    """Horizontal brushed-metal grain: white noise smeared along x."""
    n = rng.standard_normal((h, w + length))
    c = np.cumsum(n, axis=1)
    streak = (c[:, length:] - c[:, :-length]) / np.sqrt(length)
    return streak[:, :w] * strength


def mask_image(w, h, draw_fn, scale=8):
    """Draws white shapes with PIL at scale x size and returns a smooth 0..1 mask."""
    big = Image.new("L", (w * scale, h * scale), 0)
    draw_fn(ImageDraw.Draw(big), scale)
    small = big.resize((w, h), Image.BOX)
    return np.asarray(small, np.float64) / 255.0


def _palette_image(colours):
    pal = Image.new("P", (1, 1))
    flat = [int(v) for c in colours for v in c]
    pal.putpalette(flat + [0] * (768 - len(flat)))
    return pal


def quantize_rgba(img, colours=256):
    """8-bit palette with a transparency table, without dithering (small, stable files).
    Fully transparent pixels get an entry of their own, so the quantizer never merges
    them with faint shadow pixels into a visible haze."""
    q = img.quantize(colours - 1, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
    index = np.asarray(q).copy()
    alpha = np.asarray(img)[..., 3]
    clear = colours - 1
    index[alpha == 0] = clear
    rgba = np.asarray(q.getpalette("RGBA"), np.int64).reshape(-1, 4)[: colours - 1]
    rgba = np.concatenate([rgba, np.zeros((colours - len(rgba), 4), np.int64)])
    rgba[clear] = 0
    pal = rgba[:, :3].reshape(-1).tolist()
    trns = bytes(rgba[:, 3].astype(np.uint8).tolist())
    out = Image.fromarray(index.astype(np.uint8), "P")
    out.putpalette(pal)
    out.info["transparency"] = trns
    return out


def quantize_rgb(img, colours=256, dither=True):
    """Palette of the image's main tones plus a few slots reserved for its saturated
    accents, which a plain median cut would drop in a mostly grey picture."""
    rgb = img.convert("RGB")
    arr = np.asarray(rgb).reshape(-1, 3).astype(np.int32)
    chroma = arr.max(axis=1) - arr.min(axis=1)
    accents = arr[chroma > 40]
    extra = []
    if len(accents):
        n = min(24, len(np.unique(accents, axis=0)))
        acc = Image.fromarray(accents.astype(np.uint8).reshape(1, -1, 3), "RGB").quantize(n, method=Image.Quantize.MEDIANCUT)
        extra = np.asarray(acc.getpalette()[: 3 * n]).reshape(-1, 3).tolist()
    base = rgb.quantize(colours - len(extra), method=Image.Quantize.MEDIANCUT)
    main = np.asarray(base.getpalette()[: 3 * (colours - len(extra))]).reshape(-1, 3).tolist()
    d = Image.Dither.FLOYDSTEINBERG if dither else Image.Dither.NONE
    return rgb.quantize(palette=_palette_image(main + extra), dither=d)
