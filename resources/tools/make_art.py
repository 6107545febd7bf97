#!/usr/bin/python3
"""Draws the editor's seven pictures into resources/.

    /usr/bin/python3 resources/tools/make_art.py [output-dir]

Needs Debian's python3-pil and python3-numpy. The output is deterministic:
every texture comes from a generator with a fixed seed, so running the script
again gives the same files byte for byte.

All geometry is in panel pixels (the background is the 1024 x 1024 panel).
Shapes are drawn as signed-distance fields and turned into coverage, which
gives clean anti-aliased edges without supersampling.
"""

import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.dirname(HERE)
FONT_FILE = os.path.join(RESOURCES, "BowlbyOneSC-Regular.ttf")

SEED = 3101

# --------------------------------------------------------------------------
# Palette (0..255 RGB)

LILAC = (0x71, 0x57, 0xED)
LILAC_LIGHT = (0xB8, 0xA8, 0xFF)
LILAC_PALE = (0xDD, 0xD4, 0xFF)
PURPLE_DEEP = (0x1A, 0x0C, 0x2C)
PURPLE_DARK = (0x2A, 0x14, 0x44)
PURPLE_MID = (0x4A, 0x28, 0x8C)
CAPTION_PURPLE = (0x2B, 0x0E, 0x52)
BLACK = (0, 0, 0)
YELLOW = (0xFF, 0xDE, 0x1A)
NAVY = (0x0A, 0x12, 0x3C)

# --------------------------------------------------------------------------
# Panel layout: where the controls sit and what lies under them.

ACTIVE_BUTTON = (27, 34, 155, 90)
GAIN_INNER = (48, 176, 100, 856)          # edges: x 48..99, y 176..855 inclusive
GAIN_CENTRE_X = 74
GAIN_TRAVEL = (159 + 62, 159 + 670)       # thumb centre range along y
WIDTH_INNER = (164, 916, 860, 968)        # edges: x 164..859, y 916..967 inclusive
WIDTH_CENTRE_Y = 942
WIDTH_TRAVEL = (147 + 62, 147 + 670)      # thumb centre range along x
METER = (165, 160, 700, 700)
SPHERE_CENTRE = (METER[0] + METER[2] / 2, METER[1] + METER[3] / 2)
SPHERE_RADIUS = 350.0
KNOB_CENTRES = {"AIR": (913, 221), "BASS": (913, 753)}
KNOB_DISC_RADIUS = 67.0                   # diameter 134
KNOB_RIM_RADIUS = 72.0                    # outer diameter 144
KNOB_START_DEG, KNOB_END_DEG = 215.0, 505.0   # clockwise from 12 o'clock
SHAPE_PLATE = (147, 798, 291, 856)        # edges: x 147..290, y 798..855 inclusive
TITLE_PLATE = (327, 20, 697, 142)


# --------------------------------------------------------------------------
# Drawing primitives

def col(c):
    return np.asarray(c, dtype=np.float64) / 255.0


def coverage(d):
    """Signed distance (negative inside) -> anti-aliased coverage 0..1."""
    return np.clip(0.5 - d, 0.0, 1.0)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def box_blur(a, radius, axis):
    if radius < 1:
        return a
    n = 2 * radius + 1
    pad = [(0, 0)] * a.ndim
    pad[axis] = (radius + 1, radius)
    c = np.cumsum(np.pad(a, pad, mode="edge"), axis=axis)
    hi = np.take(c, np.arange(n, c.shape[axis]), axis=axis)
    lo = np.take(c, np.arange(0, c.shape[axis] - n), axis=axis)
    return (hi - lo) / n


def blur(a, sigma):
    """Approximate Gaussian blur: three box passes per axis."""
    if sigma <= 0:
        return a
    r = max(1, int(round(np.sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)))
    for axis in (0, 1):
        for _ in range(3):
            a = box_blur(a, r, axis)
    return a


def shift(a, dx, dy):
    """Moves a mask right by dx and down by dy (whole pixels), filling with 0."""
    out = np.zeros_like(a)
    h, w = a.shape
    ys, yd = (slice(0, h - dy), slice(dy, h)) if dy >= 0 else (slice(-dy, h), slice(0, h + dy))
    xs, xd = (slice(0, w - dx), slice(dx, w)) if dx >= 0 else (slice(-dx, w), slice(0, w + dx))
    out[yd, xd] = a[ys, xs]
    return out


class Canvas:
    """Premultiplied float RGBA canvas with pixel-centre coordinates X, Y."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
        self.X = xs + 0.5
        self.Y = ys + 0.5
        self.rgb = np.zeros((h, w, 3))
        self.a = np.zeros((h, w))

    def over(self, colour, alpha):
        alpha = np.clip(np.broadcast_to(alpha, (self.h, self.w)), 0.0, 1.0)
        colour = np.asarray(colour, dtype=np.float64)
        if colour.ndim == 1:
            colour = colour / 255.0 if colour.max() > 1.0 else colour
        self.rgb = self.rgb * (1.0 - alpha[..., None]) + colour * alpha[..., None]
        self.a = self.a * (1.0 - alpha) + alpha

    # distance fields ---------------------------------------------------
    def sd_round_rect(self, x0, y0, x1, y1, r):
        cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
        hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r
        qx = np.abs(self.X - cx) - hx
        qy = np.abs(self.Y - cy) - hy
        outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
        inside = np.minimum(np.maximum(qx, qy), 0)
        return outside + inside - r

    def sd_circle(self, cx, cy, r):
        return np.hypot(self.X - cx, self.Y - cy) - r

    # text ---------------------------------------------------------------
    def text_mask(self, text, size, cx, cy, tracking=0):
        """Coverage of text centred on (cx, cy) in the Bowlby One SC face."""
        font = ImageFont.truetype(FONT_FILE, size)
        img = Image.new("L", (self.w, self.h), 0)
        draw = ImageDraw.Draw(img)
        if tracking == 0:
            draw.text((cx, cy), text, font=font, fill=255, anchor="mm")
        else:
            widths = [font.getlength(ch) for ch in text]
            total = sum(widths) + tracking * (len(text) - 1)
            x = cx - total / 2.0
            for ch, wch in zip(text, widths):
                draw.text((x, cy), ch, font=font, fill=255, anchor="lm")
                x += wch + tracking
        return np.asarray(img, dtype=np.float64) / 255.0

    def caption(self, text, size, cx, cy, colour=LILAC_LIGHT, tracking=1):
        """Panel caption: stamped lettering with a dark drop and a faint top light."""
        m = self.text_mask(text, size, cx, cy, tracking)
        self.over(BLACK, blur(shift(m, 1, 2), 0.8) * 0.85)
        self.over(colour, m)
        top = np.clip(m - shift(m, 0, 1), 0, 1)
        self.over((255, 255, 255), top * 0.25)

    # output -------------------------------------------------------------
    def to_image(self, mode):
        a = np.clip(self.a, 0.0, 1.0)
        if mode == "RGB":
            # Half a level of fixed-seed dither keeps the broad gradients from banding.
            dither = np.random.default_rng(SEED + 7).uniform(-0.5, 0.5, self.rgb.shape)
            arr = np.clip(np.round(self.rgb * 255.0 + dither), 0, 255).astype(np.uint8)
            return Image.fromarray(arr, "RGB")
        safe = np.where(a > 1e-6, a, 1.0)
        rgb = np.clip(self.rgb / safe[..., None], 0.0, 1.0)
        a8 = np.clip(np.round(a * 255.0), 0, 255).astype(np.uint8)
        rgb8 = np.clip(np.round(rgb * 255.0), 0, 255).astype(np.uint8)
        rgb8[a8 == 0] = 0      # fully transparent pixels carry no colour
        return Image.fromarray(np.dstack([rgb8, a8]), "RGBA")


def value_noise(rng, w, h, cells, sigma=None):
    """Smooth random field in about -1..1, from a coarse grid upsampled bicubically."""
    grid = rng.random((cells, cells)).astype(np.float32)
    img = Image.fromarray(grid, "F").resize((w, h), Image.BICUBIC)
    a = np.asarray(img, dtype=np.float64)
    if sigma:
        a = blur(a, sigma)
    a = a - a.mean()
    return a / (np.abs(a).max() + 1e-9)


# --------------------------------------------------------------------------
# Background

def draw_background():
    c = Canvas(1024, 1024)
    rng = np.random.default_rng(SEED)

    # Field: deep purple, a touch lighter at the top, with mottling, a faint
    # brushed grain and a vignette.
    t = c.Y / 1024.0
    base = col(PURPLE_DARK)[None, None, :] * (1.15 - 0.35 * t)[..., None]
    mottle = 0.6 * value_noise(rng, 1024, 1024, 12) + 0.4 * value_noise(rng, 1024, 1024, 40)
    brushed = box_blur(box_blur(rng.standard_normal((1024, 1024)), 12, 1), 12, 1)
    brushed = brushed / (np.abs(brushed).max() + 1e-9)
    vignette = 1.0 - 0.45 * smoothstep(0.45, 1.0, np.hypot(c.X - 512, c.Y - 512) / 724.0)
    # A fine woven texture like carbon cloth: cells of 6 px, alternately
    # shaded across and along. (The output dither adds the per-pixel grain.)
    cell = 6.0
    even = (np.floor(c.X / cell) + np.floor(c.Y / cell)) % 2 == 0
    fx, fy = (c.X / cell) % 1.0, (c.Y / cell) % 1.0
    weave = np.sqrt(np.where(even, np.sin(np.pi * fx), np.sin(np.pi * fy))) - 0.8
    shade = (1.0 + 0.16 * mottle + 0.10 * brushed + 0.20 * weave) * vignette
    c.over(base * shade[..., None], 1.0)
    speckle = rng.random((1024, 1024))
    c.over(LILAC, (speckle > 0.9985) * 0.10)

    # Inner frame: a thin bevel a few pixels in from the edge, with screws.
    frame = c.sd_round_rect(8, 8, 1016, 1016, 14)
    ring = coverage(np.abs(frame) - 0.8)
    c.over(BLACK, shift(ring, 1, 1) * 0.6)
    c.over(LILAC, ring * 0.28)
    for sx, sy in ((20, 20), (1004, 20), (20, 1004), (1004, 1004)):
        draw_screw(c, sx, sy)

    draw_title(c)
    draw_active_plate(c)
    draw_gain_slot(c)
    draw_width_slot(c)
    draw_sphere(c)
    for name, (kx, ky) in KNOB_CENTRES.items():
        draw_knob_body(c, kx, ky)
        c.caption(name, 22, kx, ky + KNOB_RIM_RADIUS + 20)
    draw_shape_plate(c)

    c.caption("GAIN", 20, GAIN_CENTRE_X, 904)
    for text, x in (("MONO", WIDTH_TRAVEL[0]), ("NORMAL", sum(WIDTH_TRAVEL) / 2), ("WIDE", WIDTH_TRAVEL[1])):
        c.caption(text, 20, x, 1000)
    return c.to_image("RGB")


def drop_shadow(c, sd, dx, dy, sigma, strength):
    m = coverage(sd)
    c.over(BLACK, blur(shift(m, dx, dy), sigma) * strength)


def draw_screw(c, x, y):
    d = c.sd_circle(x, y, 6.0)
    drop_shadow(c, d, 1, 1, 1.2, 0.7)
    light = smoothstep(8, -8, (c.X - x) + (c.Y - y))
    body = col(PURPLE_MID)[None, None, :] * (0.6 + 0.8 * light)[..., None]
    c.over(body, coverage(d))
    slot = c.sd_round_rect(x - 4, y - 0.8, x + 4, y + 0.8, 0.8)
    c.over(PURPLE_DEEP, coverage(slot) * coverage(d))


def draw_title(c):
    x0, y0, x1, y1 = TITLE_PLATE
    cx = (x0 + x1) / 2.0
    plate = c.sd_round_rect(x0, y0, x1, y1, 18)
    drop_shadow(c, plate, 4, 6, 5, 0.75)
    c.over(BLACK, coverage(plate))
    inner = c.sd_round_rect(x0 + 4, y0 + 4, x1 - 4, y1 - 4, 14)
    t = (c.Y - y0) / (y1 - y0)
    face = (col(PURPLE_MID) * 0.9)[None, None, :] * (1.25 - 0.7 * t)[..., None]
    c.over(face, coverage(inner))
    gloss = coverage(c.sd_round_rect(x0 + 6, y0 + 6, x1 - 6, (y0 + y1) / 2.0, 12))
    c.over((255, 255, 255), gloss * 0.06 * (1.0 - t))
    c.over(LILAC, coverage(np.abs(inner + 4) - 0.7) * 0.8)

    # Logo: the product name, lit from above, with a lilac glow.
    name = c.text_mask("Velmorin", 50, cx, 68, tracking=3)
    c.over(LILAC, blur(name, 6) * 0.9)
    c.over(BLACK, blur(shift(name, 2, 3), 1.2) * 0.9)
    grad = np.clip((c.Y - 45) / 50.0, 0, 1)[..., None]
    letter = col((255, 255, 255)) * (1 - grad) + col(LILAC_LIGHT) * grad
    c.over(letter, name)

    version = c.text_mask("3.1", 22, cx, 118)
    c.over(BLACK, blur(shift(version, 1, 1), 0.8) * 0.8)
    c.over(LILAC_LIGHT, version)
    for side in (-1, 1):
        xa, xb = cx + side * 34, cx + side * 120
        rule = c.sd_round_rect(min(xa, xb), 117, max(xa, xb), 119, 1)
        fade = 1.0 - np.clip(np.abs(c.X - cx) - 34, 0, 86) / 86.0
        c.over(LILAC, coverage(rule) * fade)


def draw_active_plate(c):
    # Lies wholly inside the opaque part of both button pictures.
    x, y, w, h = ACTIVE_BUTTON
    plate = c.sd_round_rect(x + 9, y + 7, x + 136, y + 72, 10)
    c.over(LILAC, coverage(plate))


def draw_slot(c, inner, horizontal):
    x0, y0, x1, y1 = inner
    outer = c.sd_round_rect(x0 - 7, y0 - 7, x1 + 7, y1 + 7, 9)
    # A faint lilac lip round the black surround.
    hi = coverage(c.sd_round_rect(x0 - 8, y0 - 8, x1 + 8, y1 + 8, 10))
    c.over(LILAC, hi * 0.35)
    c.over(BLACK, coverage(outer))
    d = c.sd_round_rect(x0, y0, x1, y1, 3)
    inside = coverage(d)
    across = ((c.X - x0) / (x1 - x0)) if not horizontal else ((c.Y - y0) / (y1 - y0))
    shade = 0.55 + 0.45 * smoothstep(0.0, 0.6, across)
    c.over(col(PURPLE_DARK)[None, None, :] * shade[..., None], inside)
    # Inner shadow along the top and left, as if the channel were cut in.
    sh = blur(shift(1.0 - inside, 2, 3), 2.5) * inside
    c.over(BLACK, sh * 0.8)


def draw_gain_slot(c):
    draw_slot(c, GAIN_INNER, False)
    y0, y1 = GAIN_TRAVEL
    for i in range(11):
        y = y0 + (y1 - y0) * i / 10.0
        long = i % 5 == 0
        for xa, xb in ((22, 34), (114, 126)) if long else ((27, 34), (114, 121)):
            tick = c.sd_round_rect(xa, y - 1, xb, y + 1, 1)
            c.over(LILAC, coverage(tick) * (0.85 if long else 0.55))


def draw_width_slot(c):
    draw_slot(c, WIDTH_INNER, True)
    x0, x1 = WIDTH_TRAVEL
    for i in range(11):
        x = x0 + (x1 - x0) * i / 10.0
        long = i % 5 == 0
        tick = c.sd_round_rect(x - 1, 978, x + 1, 988 if long else 983, 1)
        c.over(LILAC, coverage(tick) * (0.85 if long else 0.55))


def draw_sphere(c):
    cx, cy = SPHERE_CENTRE
    r = SPHERE_RADIUS
    d = c.sd_circle(cx, cy, r)
    drop_shadow(c, d, 8, 12, 12, 0.8)
    inside = coverage(d)
    # Diffuse light from the upper left, a dark terminator at the lower right.
    lx, ly = cx - 0.38 * r, cy - 0.42 * r
    dist = np.hypot(c.X - lx, c.Y - ly) / (1.55 * r)
    light = np.clip(1.0 - dist, 0.0, 1.0) ** 1.6
    base = col(NAVY)[None, None, :] * 0.55
    lit = col((0x2A, 0x44, 0xA8))[None, None, :]
    shade = base + (lit - base) * light[..., None]
    c.over(shade, inside)
    # Rim light at the lower right and a darkened edge all round.
    rr = np.hypot(c.X - cx, c.Y - cy) / r
    edge = smoothstep(0.80, 1.0, rr)
    c.over(BLACK, edge * inside * 0.55)
    rim_dir = np.clip(((c.X - cx) + (c.Y - cy)) / (1.414 * r), 0, 1)
    c.over((0x50, 0x70, 0xE0), smoothstep(0.93, 0.995, rr) * (1 - smoothstep(0.995, 1.0, rr)) * rim_dir * inside * 0.5)
    # Level guides the meter grows across, and a faint centre line.
    for p in (0.25, 0.5, 0.75):
        gr = r * p * (2.0 - p)
        c.over((0x70, 0x90, 0xFF), coverage(np.abs(c.sd_circle(cx, cy, gr)) - 0.5) * 0.10)
    c.over((0x70, 0x90, 0xFF), coverage(np.abs(c.X - cx) - 0.5) * inside * 0.08)
    # Specular highlight.
    hx, hy = cx - 0.45 * r, cy - 0.5 * r
    spec = np.exp(-(((c.X - hx) / (0.28 * r)) ** 2 + ((c.Y - hy) / (0.18 * r)) ** 2))
    c.over((0xB0, 0xC8, 0xFF), spec * inside * 0.22)


def draw_knob_body(c, kx, ky):
    rim = c.sd_circle(kx, ky, KNOB_RIM_RADIUS)
    drop_shadow(c, rim, 4, 6, 6, 0.85)
    # Scale ticks around the knob over its turning range.
    ang = np.degrees(np.arctan2(c.X - kx, -(c.Y - ky))) % 360.0
    rr = np.hypot(c.X - kx, c.Y - ky)
    for i in range(11):
        a = (KNOB_START_DEG + (KNOB_END_DEG - KNOB_START_DEG) * i / 10.0) % 360.0
        long = i in (0, 5, 10)
        da = (ang - a + 180.0) % 360.0 - 180.0
        across = np.radians(np.abs(da)) * rr
        r_out = 88.0 if long else 84.0
        tick = np.maximum(across - 1.0, np.maximum(77.0 - rr, rr - r_out))
        c.over(LILAC, coverage(tick) * (0.9 if long else 0.6))
    c.over(BLACK, coverage(rim))
    disc = c.sd_circle(kx, ky, KNOB_DISC_RADIUS)
    c.over(LILAC, coverage(disc))
    # Gentle dome: lighter upper left, darker lower right, lilac in the middle.
    u = ((c.X - kx) + (c.Y - ky)) / (1.414 * KNOB_DISC_RADIUS)
    c.over((255, 255, 255), coverage(disc) * np.clip(-u, 0, 1) ** 1.5 * 0.18)
    c.over(BLACK, coverage(disc) * np.clip(u, 0, 1) ** 1.5 * 0.22)
    edge = coverage(np.abs(disc + 1.0) - 0.6)
    c.over((255, 255, 255), edge * np.clip(-u, 0, 1) * 0.35)


def draw_shape_plate(c):
    x0, y0, x1, y1 = SHAPE_PLATE
    plate = c.sd_round_rect(x0, y0, x1, y1, 10)
    drop_shadow(c, plate, 3, 4, 4, 0.8)
    c.over(LILAC, coverage(plate))
    t = (c.Y - y0) / (y1 - y0)
    c.over((255, 255, 255), coverage(plate) * np.clip(0.5 - t, 0, 0.5) * 0.25)
    c.over(BLACK, coverage(plate) * np.clip(t - 0.5, 0, 0.5) * 0.25)
    c.over(BLACK, coverage(np.abs(plate) - 0.8) * 0.9)
    c.caption("SHAPE", 20, (x0 + x1) / 2.0, 876)


# --------------------------------------------------------------------------
# Active button

def draw_active(on):
    c = Canvas(155, 90)
    if on:
        x0, y0, x1, y1 = 5, 5, 139, 75
    else:
        x0, y0, x1, y1 = 5, 3, 139, 73
    outer = c.sd_round_rect(x0, y0, x1, y1, 16)
    if not on:
        drop_shadow(c, outer, 6, 7, 3.0, 0.75)
        c.over(BLACK, coverage(outer))
        body = c.sd_round_rect(x0 + 6, y0 + 6, x1 - 6, y1 - 6, 10)
    else:
        c.over(YELLOW, coverage(outer))
        c.over(BLACK, coverage(c.sd_round_rect(x0 + 4, y0 + 4, x1 - 4, y1 - 4, 12)))
        body = c.sd_round_rect(x0 + 9, y0 + 9, x1 - 9, y1 - 9, 8)
    inside = coverage(body)
    c.over(LILAC, inside)
    t = (c.Y - y0) / (y1 - y0)
    c.over((255, 255, 255), inside * np.clip(0.55 - t, 0, 1) * 0.30)
    c.over(BLACK, inside * np.clip(t - 0.55, 0, 1) * 0.30)
    cy = (y0 + y1) / 2.0 + 1
    m = c.text_mask("ACTIVE", 22, (x0 + x1) / 2.0, cy, tracking=1)
    c.over(LILAC_PALE, shift(m, 0, 1) * 0.45)
    c.over(BLACK if on else CAPTION_PURPLE, m)
    return c.to_image("RGBA")


# --------------------------------------------------------------------------
# Slider thumbs

def draw_thumb(w, h, rect, horizontal):
    c = Canvas(w, h)
    x0, y0, x1, y1 = rect
    box = c.sd_round_rect(x0, y0, x1, y1, 2.5)
    drop_shadow(c, box, 3, 3, 2.2, 0.55)
    c.over(BLACK, coverage(box))
    inner = c.sd_round_rect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, 1.5)
    inside = coverage(inner)
    along, span0, span1 = (c.X, x0 + 2, x1 - 2) if horizontal else (c.Y, y0 + 2, y1 - 2)
    u = np.abs((along - (span0 + span1) / 2.0) / ((span1 - span0) / 2.0))
    light = u ** 1.8
    base = col(PURPLE_MID)[None, None, :] + (col(LILAC_LIGHT) - col(PURPLE_MID))[None, None, :] * light[..., None]
    c.over(base, inside)
    # Ribs: a highlight and a groove every 6 px across the grip.
    phase = (along - (span0 + span1) / 2.0) % 6.0
    c.over((255, 255, 255), inside * coverage(np.abs(phase - 1.5) - 0.5) * 0.28)
    c.over(BLACK, inside * coverage(np.abs(phase - 4.0) - 0.5) * 0.45)
    # Cross-light: brighter towards the upper / left side of the cap.
    across, a0, a1 = (c.Y, y0, y1) if horizontal else (c.X, x0, x1)
    v = (across - a0) / (a1 - a0)
    c.over((255, 255, 255), inside * np.clip(0.4 - v, 0, 0.4) * 0.35)
    c.over(BLACK, inside * np.clip(v - 0.6, 0, 0.4) * 0.5)
    # Centre mark where the value is read.
    mid = np.floor((span0 + span1) / 2.0) + 0.5   # on a pixel centre, so the line is crisp
    c.over(BLACK, coverage(np.abs(along - mid) - 2.0) * inside * 0.85)
    c.over(LILAC_PALE, coverage(np.abs(along - mid) - 0.5) * inside)
    img = c.to_image("RGBA")
    return enforce_bands(img, horizontal)


def enforce_bands(img, horizontal):
    """The 5-pixel bands cut off across the track: the leading one clear,
    the trailing one no more than a faint shadow (alpha <= 32)."""
    a = np.array(img)
    if horizontal:
        a[:5, :, :] = 0
        a[-5:, :, 3] = np.minimum(a[-5:, :, 3], 32)
    else:
        a[:, :5, :] = 0
        a[:, -5:, 3] = np.minimum(a[:, -5:, 3], 32)
    return Image.fromarray(a, "RGBA")


# --------------------------------------------------------------------------
# Meter halves

def ragged_radius(theta, rng, base, amount):
    """A torn edge: fractal 1-D noise over the angle, coarse wobble plus fine splinters."""
    r = np.full_like(theta, base)
    for freq, weight in ((5, 1.0), (11, 0.7), (23, 0.5), (47, 0.35), (97, 0.22), (199, 0.14)):
        knots = rng.uniform(-1.0, 1.0, freq + 2)
        pos = (theta + np.pi) / (2.0 * np.pi) * freq
        i = np.floor(pos).astype(int)
        f = pos - i
        f = f * f * (3.0 - 2.0 * f)
        r += amount * weight * (knots[i] * (1.0 - f) + knots[i + 1] * f)
    return r


def draw_semicircle():
    c = Canvas(350, 700)
    rng = np.random.default_rng(SEED + 1)
    cx, cy, R = 350.0, 350.0, 350.0
    rr = np.hypot(c.X - cx, c.Y - cy)
    theta = np.arctan2(c.Y - cy, c.X - cx)
    disc = coverage(rr - R)

    hole = ragged_radius(theta, rng, 100.0, 9.0)
    body = smoothstep(hole - 0.8, hole + 0.8, rr) * disc
    outer = smoothstep(hole, R, rr)

    # A thin amber haze that thickens towards the rim into an orange glow.
    c.over((0xFF, 0xB0, 0x10), body * (0.05 + 0.22 * outer ** 2))
    glow = np.exp(-((R - rr) / 22.0) ** 2)
    c.over((0xFF, 0x70, 0x00), body * glow * 0.85)
    c.over((0xFF, 0xA0, 0x10), body * np.exp(-((R - 3.0 - rr) / 5.0) ** 2) * 0.9)

    # Fine square grid between the inner rings.
    gx = np.abs(((c.X - cx) % 8.0) - 4.0)
    gy = np.abs(((c.Y - cy) % 8.0) - 4.0)
    grid = np.maximum(smoothstep(3.0, 4.0, gx), smoothstep(3.0, 4.0, gy))
    zone = smoothstep(hole + 4.0, hole + 12.0, rr) * (1.0 - smoothstep(204.0, 212.0, rr))
    c.over((0xFF, 0xE0, 0x30), body * zone * 0.10)
    c.over((0xFF, 0xEE, 0x50), body * grid * zone * 0.75)

    # Bright concentric rings, each with its own soft glow.
    for ring_r, width in ((140.0, 2.5), (175.0, 3.0), (212.0, 3.5), (255.0, 4.0), (298.0, 4.5), (332.0, 5.0)):
        d = np.abs(rr - ring_r)
        c.over((0xFF, 0xA8, 0x00), body * np.exp(-(d / (width * 2.5)) ** 2) * 0.6)
        c.over((0xFF, 0xF4, 0x60), body * coverage(d - width / 2.0))
        c.over((255, 255, 0xD0), body * coverage(d - width / 5.0) * 0.7)

    # The hole's torn lip, burning bright and fading outwards.
    lip_d = rr - hole
    c.over((0xFF, 0x90, 0x00), body * np.exp(-(lip_d / 9.0) ** 2) * 0.7)
    c.over((0xFF, 0xF0, 0x70), body * np.exp(-((lip_d - 1.2) / 1.8) ** 2))
    return c.to_image("RGBA")


def draw_semiclip():
    # 358 wide, 8 px more than the ring picture, yet the meter stretches it
    # into the same box. So the half-disc is drawn 358/350 times as wide as it
    # is high: the stretch makes it round again, its curved side on the left
    # edge and its flat side on the right edge, where the two mirrored halves
    # meet on the meter's centre line without a gap.
    c = Canvas(358, 700)
    R = 350.0
    u = (c.X - c.w) * (R / c.w)     # across, in the disc's own units; 0 on the flat side
    v = c.Y - 350.0
    rr = np.hypot(u, v)
    disc = coverage(rr - R)
    t = np.clip(rr / R, 0, 1)
    # Red at the rim fading to a pale, nearly clear centre.
    colour = (col((0xFF, 0xDC, 0xD4))[None, None, :] * (1 - t)[..., None]
              + col((0xE0, 0x08, 0x10))[None, None, :] * t[..., None])
    c.over(colour, disc * (0.03 + 0.80 * t ** 1.7))
    # Concentric bands: a dark band, then a bright edge, every 25 px.
    phase = (R - rr) % 25.0
    c.over((0x90, 0x00, 0x06), disc * smoothstep(12.0, 14.0, phase) * (1 - smoothstep(23.0, 24.0, phase)) * (0.10 + 0.35 * t))
    c.over((0xFF, 0x50, 0x40), disc * coverage(np.abs(phase - 0.75) - 0.75) * (0.15 + 0.75 * t))
    # Square grid.
    gx = np.abs((u % 10.0) - 5.0)
    gy = np.abs((v % 10.0) - 5.0)
    grid = np.maximum(smoothstep(4.0, 5.0, gx), smoothstep(4.0, 5.0, gy))
    c.over((0xFF, 0x38, 0x38), disc * grid * (0.08 + 0.42 * t))
    # Hot rim.
    c.over((0xFF, 0x20, 0x10), disc * np.exp(-((R - rr) / 10.0) ** 2) * 0.9)
    c.over((0xFF, 0x90, 0x80), disc * np.exp(-((R - 2.5 - rr) / 1.8) ** 2) * 0.8)
    return c.to_image("RGBA")


# --------------------------------------------------------------------------

def save(img, out_dir, name):
    path = os.path.join(out_dir, name)
    img.save(path, "PNG", optimize=True)
    print("%-22s %4dx%-4d %-4s %7d bytes" % (name, img.width, img.height, img.mode, os.path.getsize(path)))


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else RESOURCES
    os.makedirs(out_dir, exist_ok=True)
    save(draw_semiclip(), out_dir, "SemiClip.png")
    save(draw_semicircle(), out_dir, "SemiCircle.png")
    save(draw_active(False), out_dir, "Active_Off.png")
    save(draw_active(True), out_dir, "Active_On.png")
    save(draw_background(), out_dir, "Backround.png")
    save(draw_thumb(124, 90, (10, 11, 112, 77), True), out_dir, "HorizontalSlider.png")
    save(draw_thumb(90, 124, (11, 9, 77, 111), False), out_dir, "VerticalSlider.png")


if __name__ == "__main__":
    main()
