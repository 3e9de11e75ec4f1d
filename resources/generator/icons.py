# SPDX-License-Identifier: GPL-3.0-or-later
"""The SVG icons: plain drawing elements filled with pure black, so the interface can
recolour them by replacing black."""

import math

HEADER = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="{vb}" width="{w}" height="{h}">\n'
FOOTER = "</svg>\n"


def svg(view_box, body):
    w, h = view_box[2], view_box[3]
    vb = " ".join(str(v) for v in view_box)
    return HEADER.format(vb=vb, w=w, h=h) + body + FOOTER


def path(d, rule="nonzero"):
    return f'  <path fill="#000000" fill-rule="{rule}" d="{d}"/>\n'


def circle_path(cx, cy, r, clockwise=True):
    s = 1 if clockwise else 0
    return f"M{cx - r:g} {cy:g}A{r:g} {r:g} 0 1 {s} {cx + r:g} {cy:g}A{r:g} {r:g} 0 1 {s} {cx - r:g} {cy:g}Z"


def rounded_rect_path(x, y, w, h, r):
    return (f"M{x + r:g} {y:g}H{x + w - r:g}A{r:g} {r:g} 0 0 1 {x + w:g} {y + r:g}V{y + h - r:g}"
            f"A{r:g} {r:g} 0 0 1 {x + w - r:g} {y + h:g}H{x + r:g}A{r:g} {r:g} 0 0 1 {x:g} {y + h - r:g}"
            f"V{y + r:g}A{r:g} {r:g} 0 0 1 {x + r:g} {y:g}Z")


def logo():
    """Maker mark: a wax seal (scalloped disc) with a cut-out B built from two bowls."""
    cx = cy = 750
    pts = []
    lobes, r0, r1 = 24, 700, 655
    for k in range(lobes * 8):
        a = 2 * math.pi * k / (lobes * 8)
        r = r1 + (r0 - r1) * (0.5 + 0.5 * math.cos(lobes * a))
        pts.append(f"{cx + r * math.sin(a):.1f} {cy - r * math.cos(a):.1f}")
    seal = "M" + "L".join(pts) + "Z"
    ring_outer = circle_path(cx, cy, 585)
    ring_inner = circle_path(cx, cy, 545, clockwise=False)
    # The letter: a stem and two bowls, each bowl with its counter.
    b = ("M520 380H820C955 380 1030 445 1030 548C1030 618 990 668 930 690C1010 712 1060 772 1060 858"
         "C1060 1000 965 1120 800 1120H520Z"
         "M660 500V690H790C860 690 893 652 893 595C893 538 860 500 790 500Z"
         "M660 805V1000H810C880 1000 918 962 918 902C918 842 880 805 810 805Z")
    body = path(seal + ring_outer + ring_inner + b, "evenodd")
    # A drip of wax under the seal, and three dots of the maker's mark.
    body += path("M700 1390C700 1440 730 1480 750 1495C770 1480 800 1440 800 1390Z")
    for x in (600, 750, 900):
        body += path(circle_path(x, 1250, 28))
    return svg((0, 0, 1500, 1500), body)


def chat_pad():
    """Chat community: a speech bubble with a game pad cut out of it."""
    bubble = ("M80 60H560C600 60 620 80 620 120V380C620 420 600 440 560 440H260L150 500V440H80"
              "C40 440 20 420 20 380V120C20 80 40 60 80 60Z")
    pad = rounded_rect_path(150, 170, 340, 160, 80)
    cross = "M210 235H235V210H260V235H285V260H260V285H235V260H210Z"
    buttons = circle_path(400, 225, 18) + circle_path(440, 265, 18)
    return svg((0, 0, 640, 512), path(bubble + pad, "evenodd") + path(cross + buttons))


def camera_square():
    outer = rounded_rect_path(24, 56, 400, 400, 110)
    inner = rounded_rect_path(64, 96, 320, 320, 80)
    lens_outer = circle_path(224, 256, 96)
    lens_inner = circle_path(224, 256, 58)
    dot = circle_path(330, 150, 26)
    return svg((0, 0, 448, 512), path(outer + inner + lens_outer + lens_inner, "evenodd") + path(dot))


def bird():
    """A small songbird in profile built from curves."""
    d = ("M40 330C110 340 170 320 210 280C180 300 130 300 100 280C150 290 190 270 215 240"
         "C200 250 170 250 150 240C250 250 300 170 330 120C350 90 390 70 430 80C450 70 470 70 490 60"
         "C480 80 475 90 460 100C480 100 495 95 505 92C495 110 480 120 465 125"
         "C465 290 330 440 150 440C100 440 60 420 40 400C90 405 140 390 180 360C120 365 70 350 40 330Z")
    return svg((0, 0, 512, 512), path(d))


def page_badge():
    """Social page: a rounded square with a lowercase f cut out."""
    square = rounded_rect_path(16, 16, 480, 480, 70)
    f = ("M350 496V310H410L420 240H350V195C350 170 360 152 398 152H424V90C410 88 385 86 360 86"
         "C300 86 270 120 270 185V240H210V310H270V496Z")
    return svg((0, 0, 512, 512), path(square + f, "evenodd"))


def video_play():
    screen = rounded_rect_path(16, 96, 544, 320, 96)
    play = "M232 176L392 256L232 336Z"
    return svg((0, 0, 576, 512), path(screen + play, "evenodd"))


def newspaper():
    outer = rounded_rect_path(80, 64, 480, 384, 36)
    inner = rounded_rect_path(112, 96, 416, 320, 16)
    spine = rounded_rect_path(16, 160, 80, 288, 36) + rounded_rect_path(44, 188, 24, 228, 12)
    parts = path(outer + inner, "evenodd") + path(spine, "evenodd")
    parts += path(rounded_rect_path(152, 136, 160, 112, 8))
    for y in (136, 176, 216):
        parts += path(rounded_rect_path(344, y, 144, 24, 12))
    for y in (288, 336):
        parts += path(rounded_rect_path(152, y, 336, 24, 12))
    return svg((0, 0, 576, 512), parts)


def download():
    arrow = "M216 32H296V224H376L256 352L136 224H216Z"
    tray = "M32 320H120L176 384H336L392 320H480V448C480 466 466 480 448 480H64C46 480 32 466 32 448Z"
    return svg((0, 0, 512, 512), path(arrow) + path(tray + circle_path(424, 420, 18, False), "evenodd"))


def face_blank():
    face = circle_path(248, 256, 240)
    eyes = circle_path(168, 200, 32, False) + circle_path(328, 200, 32, False)
    return svg((0, 0, 496, 512), path(face + eyes, "evenodd"))


def padlock_closed():
    body = rounded_rect_path(16, 224, 416, 272, 48)
    keyhole = circle_path(224, 330, 40, False) + "M204 350H244L256 430H192Z"
    shackle = ("M96 224V144C96 64 152 16 224 16C296 16 352 64 352 144V224H288V144C288 104 262 80 224 80"
               "C186 80 160 104 160 144V224Z")
    return svg((0, 0, 448, 512), path(shackle) + path(body + keyhole, "evenodd"))


def padlock_open():
    body = rounded_rect_path(16, 224, 416, 272, 48)
    keyhole = circle_path(224, 330, 40, False) + "M204 350H244L256 430H192Z"
    shackle = ("M288 224V144C288 64 344 16 416 16C430 16 440 18 448 20V86C440 82 430 80 416 80"
               "C378 80 352 104 352 144V224Z")
    return svg((0, 0, 448, 512), path(shackle) + path(body + keyhole, "evenodd"))


def corner():
    """Resize grip: three diagonal ridges in the lower right corner."""
    body = ""
    for k, off in enumerate((0, 150, 300)):
        a = 512 - off
        body += path(f"M{a - 80:g} 512L512 {a - 80:g}V{a:g}L{a:g} 512Z" if k else "M432 512L512 432V512Z")
    return svg((0, 0, 512, 512), body)


def all_icons():
    return {
        "brindlewax-logo.svg": logo(),
        "discord.svg": chat_pad(),
        "instagram.svg": camera_square(),
        "twitter.svg": bird(),
        "facebook.svg": page_badge(),
        "youtube.svg": video_play(),
        "newspaper.svg": newspaper(),
        "download.svg": download(),
        "meh-blank.svg": face_blank(),
        "lock-solid.svg": padlock_closed(),
        "unlock-solid.svg": padlock_open(),
        "corner.svg": corner(),
    }
