#!/usr/bin/env python3
"""Draws the main program's toolbar strips and signal-tree images into its language bundles.

Each toolbar has a strip of 16 x 16 images (small buttons) and one of 32 x 32 images (large
buttons), one image per button in the toolbar's order, on the transparent colour 0xC0C0C0. The
signal trees take 27 x 11 images on white. The pictures are drawn from the same shapes at both
sizes, pixel-exact (no blending with the transparent colour), and written as PNG files named by
their bitmap id into lang/YMSO_ENU, lang/YMSO_CHT and lang/YMSO_CHS (the pictures have no text, so
all three languages share them).

Run it from anywhere: python3 app/shell/resources/toolbar_images.py
"""
import math
import os
import struct
import zlib

KEY = (192, 192, 192)  # the transparent colour of the strips
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
DARK = (64, 64, 64)
GREY = (128, 128, 128)
PAPER = (250, 250, 250)
BLUE = (40, 90, 200)
LIGHTBLUE = (120, 170, 240)
GREEN = (30, 150, 60)
RED = (200, 40, 40)
YELLOW = (240, 200, 60)
ORANGE = (240, 140, 30)
BROWN = (150, 100, 40)


class Canvas:
    """A square picture drawn in a 16-unit design space, sampled at pixel centres."""

    def __init__(self, width, height, units_w=16.0, units_h=16.0, background=KEY):
        self.w, self.h = width, height
        self.kx, self.ky = width / units_w, height / units_h
        self.px = [[background for _ in range(width)] for _ in range(height)]

    def _pixels(self):
        for y in range(self.h):
            for x in range(self.w):
                yield x, y, (x + 0.5) / self.kx, (y + 0.5) / self.ky

    def shape(self, inside, colour):
        for x, y, u, v in self._pixels():
            if inside(u, v):
                self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        self.shape(lambda u, v: x0 <= u < x1 and y0 <= v < y1, colour)

    def frame(self, x0, y0, x1, y1, colour, width=1.0):
        self.shape(lambda u, v: x0 <= u < x1 and y0 <= v < y1 and not (
            x0 + width <= u < x1 - width and y0 + width <= v < y1 - width), colour)

    def box(self, x0, y0, x1, y1, fill, edge):
        self.rect(x0, y0, x1, y1, fill)
        self.frame(x0, y0, x1, y1, edge)

    def line(self, x0, y0, x1, y1, colour, width=1.0):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9

        def inside(u, v):
            t = max(0.0, min(1.0, ((u - x0) * dx + (v - y0) * dy) / length2))
            cx, cy = x0 + t * dx, y0 + t * dy
            return (u - cx) ** 2 + (v - cy) ** 2 <= (width / 2.0) ** 2 + 0.02

        self.shape(inside, colour)

    def polyline(self, points, colour, width=1.0):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], colour, width)

    def polygon(self, points, colour):
        def inside(u, v):
            result = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > v) != (yj > v) and u < (xj - xi) * (v - yi) / (yj - yi) + xi:
                    result = not result
                j = i
            return result

        self.shape(inside, colour)

    def disc(self, cx, cy, r, colour):
        self.shape(lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r, colour)

    def ring(self, cx, cy, r, colour, width=1.0):
        self.shape(lambda u, v: (r - width) ** 2 <= (u - cx) ** 2 + (v - cy) ** 2 <= r * r, colour)


# ---- The pictures, in the 16 x 16 design space ---------------------------------------------------

def page(c, x0=3, y0=1, x1=13, y1=15):
    c.polygon([(x0, y0), (x1 - 3, y0), (x1, y0 + 3), (x1, y1), (x0, y1)], PAPER)
    c.polyline([(x0, y0), (x1 - 3, y0), (x1, y0 + 3), (x1, y1), (x0, y1), (x0, y0)], DARK)
    c.polyline([(x1 - 3, y0), (x1 - 3, y0 + 3), (x1, y0 + 3)], DARK)


def magnifier(c, cx=6.5, cy=6.5, r=4.5, handle=True):
    c.disc(cx, cy, r, WHITE)
    c.ring(cx, cy, r, DARK, 1.4)
    if handle:
        c.line(cx + r * 0.7, cy + r * 0.7, 14.5, 14.5, BROWN, 2.2)


def plus(c, cx, cy, size, colour, width=1.6):
    c.line(cx - size, cy, cx + size, cy, colour, width)
    c.line(cx, cy - size, cx, cy + size, colour, width)


def minus(c, cx, cy, size, colour, width=1.6):
    c.line(cx - size, cy, cx + size, cy, colour, width)


def pointer(c, x=4, y=2, colour=BLACK):
    pts = [(x, y), (x, y + 11), (x + 3, y + 8), (x + 5, y + 12.5), (x + 6.5, y + 11.8), (x + 4.6, y + 7.6),
           (x + 8, y + 7.6)]
    c.polygon(pts, WHITE)
    c.polyline(pts + [pts[0]], colour)


def time_bar(c, x, colour, flag=True):
    c.line(x, 3, x, 15, colour, 1.6)
    if flag:
        c.polygon([(x - 2.5, 1), (x + 2.5, 1), (x, 4)], colour)


def draw_new(c):
    page(c)
    plus(c, 11.5, 11.5, 3, GREEN, 1.8)


def draw_open(c):
    c.polygon([(1, 4), (6, 4), (7, 5.5), (14, 5.5), (14, 14), (1, 14)], YELLOW)
    c.polyline([(1, 4), (6, 4), (7, 5.5), (14, 5.5), (14, 14), (1, 14), (1, 4)], BROWN)
    c.polygon([(3, 8), (16, 8), (14, 14), (1, 14)], ORANGE)
    c.polyline([(3, 8), (15.5, 8), (14, 14), (1, 14), (3, 8)], BROWN)


def draw_save(c):
    c.box(1.5, 1.5, 14.5, 14.5, BLUE, DARK)
    c.rect(4, 1.5, 12, 6.5, WHITE)
    c.rect(9.5, 2.5, 11, 5.5, DARK)
    c.rect(4, 9, 12, 14.5, LIGHTBLUE)


def draw_cut(c):
    c.ring(4.5, 12, 2.5, RED, 1.4)
    c.ring(11.5, 12, 2.5, RED, 1.4)
    c.line(6, 10, 11, 1.5, DARK, 1.4)
    c.line(10, 10, 5, 1.5, DARK, 1.4)


def draw_copy(c):
    page(c, 1, 1, 10, 11)
    page(c, 6, 5, 15, 15.5)


def draw_paste(c):
    c.box(2, 2.5, 12, 15, BROWN, DARK)
    c.box(5, 1, 9, 4, GREY, DARK)
    page(c, 7, 6, 15.5, 15.5)


def draw_print(c):
    c.box(4, 1, 12, 6, PAPER, DARK)
    c.box(1, 6, 15, 12, GREY, DARK)
    c.rect(12, 7.5, 13.5, 9, GREEN)
    c.box(4, 10, 12, 15, PAPER, DARK)
    c.line(5.5, 12.5, 10.5, 12.5, DARK)


def draw_capture(c):
    for x in range(1, 15, 3):
        c.rect(x, 2, x + 1.6, 3.2, DARK)
        c.rect(x, 12.8, x + 1.6, 14, DARK)
    for y in range(2, 14, 3):
        c.rect(1, y, 2.2, y + 1.6, DARK)
        c.rect(13.8, y, 15, y + 1.6, DARK)
    c.line(8, 5, 8, 11, RED, 1.4)
    c.line(5, 8, 11, 8, RED, 1.4)


def draw_arrange(c):
    c.box(1, 2, 9, 6, LIGHTBLUE, DARK)
    c.box(9, 2, 15, 6, LIGHTBLUE, DARK)
    c.box(1, 7, 12, 11, LIGHTBLUE, DARK)
    c.box(1, 12, 7, 15.5, LIGHTBLUE, DARK)


def draw_about(c):
    c.disc(8, 8, 7, BLUE)
    c.rect(7, 6.5, 9.2, 12.5, WHITE)
    c.disc(8.1, 4, 1.3, WHITE)


def draw_edit(n):
    def draw(c):
        page(c, 2, 1, 12, 15)
        for i in range(3):
            c.line(4, 5 + 3 * i, 10, 5 + 3 * i, GREY)
        c.line(15, 3 + n * 0.8, 8, 12, ORANGE, 2.2)
        c.polygon([(8, 12), (7, 15), (10, 13.5)], DARK)
    return draw


def draw_zoom_out(c):
    magnifier(c)
    minus(c, 6.5, 6.5, 2.6, DARK)


def draw_zoom_in(c):
    magnifier(c)
    plus(c, 6.5, 6.5, 2.6, DARK)


def draw_fit(c):
    magnifier(c)
    c.polyline([(3.5, 5), (3.5, 3.5), (5, 3.5)], BLUE)
    c.polyline([(8, 3.5), (9.5, 3.5), (9.5, 5)], BLUE)
    c.polyline([(3.5, 8), (3.5, 9.5), (5, 9.5)], BLUE)
    c.polyline([(8, 9.5), (9.5, 9.5), (9.5, 8)], BLUE)


def draw_zoom_rect(c):
    for x in range(1, 13, 3):
        c.rect(x, 1, x + 1.6, 2.2, DARK)
        c.rect(x, 9.8, x + 1.6, 11, DARK)
    for y in range(1, 11, 3):
        c.rect(1, y, 2.2, y + 1.6, DARK)
        c.rect(11.8, y, 13, y + 1.6, DARK)
    plus(c, 7, 6, 2.5, BLUE)
    c.line(11, 10, 15, 14.5, BROWN, 2)


def draw_zoom_click(c):
    magnifier(c, 9, 7, 4.5, handle=False)
    plus(c, 9, 7, 2.4, DARK)
    pointer(c, 1.5, 5)


def draw_pan(c):
    c.line(8, 1.5, 8, 14.5, DARK, 1.4)
    c.line(1.5, 8, 14.5, 8, DARK, 1.4)
    c.polygon([(8, 0.5), (5.5, 3.5), (10.5, 3.5)], DARK)
    c.polygon([(8, 15.5), (5.5, 12.5), (10.5, 12.5)], DARK)
    c.polygon([(0.5, 8), (3.5, 5.5), (3.5, 10.5)], DARK)
    c.polygon([(15.5, 8), (12.5, 5.5), (12.5, 10.5)], DARK)


def draw_normal(c):
    pointer(c, 4.5, 1.5)


def draw_add_bar(c):
    time_bar(c, 6, RED)
    plus(c, 12, 11, 2.8, GREEN, 1.8)


def draw_remove_bar(c):
    time_bar(c, 6, RED)
    minus(c, 12, 11, 2.8, RED, 1.8)


def measurement(c):
    time_bar(c, 3, RED)
    time_bar(c, 11, BLUE)
    c.line(4, 8, 10, 8, DARK)
    c.polygon([(4, 8), (6, 6.5), (6, 9.5)], DARK)
    c.polygon([(10, 8), (8, 6.5), (8, 9.5)], DARK)


def draw_add_measurement(c):
    measurement(c)
    plus(c, 13, 13, 2.3, GREEN, 1.6)


def draw_remove_measurement(c):
    measurement(c)
    minus(c, 13, 13, 2.3, RED, 1.8)


def draw_pattern_file(c):
    page(c, 1.5, 1, 11, 14)
    for i in range(3):
        c.polyline([(3, 6 + 2.5 * i), (4.5, 6 + 2.5 * i), (4.5, 4.5 + 2.5 * i), (6.5, 4.5 + 2.5 * i),
                    (6.5, 6 + 2.5 * i), (8.5, 6 + 2.5 * i)], BLUE)
    c.disc(11.5, 11.5, 3, WHITE)
    c.ring(11.5, 11.5, 3, DARK, 1.2)
    c.line(13.5, 13.5, 15.5, 15.5, BROWN, 1.8)


def draw_find_previous(c):
    magnifier(c, 9.5, 6, 4)
    c.line(1, 12.5, 9, 12.5, GREEN, 1.8)
    c.polygon([(0.5, 12.5), (4, 9.5), (4, 15.5)], GREEN)


def draw_find_next(c):
    magnifier(c, 6.5, 6, 4)
    c.line(7, 12.5, 15, 12.5, GREEN, 1.8)
    c.polygon([(15.5, 12.5), (12, 9.5), (12, 15.5)], GREEN)


def instrument(c, x0=1, y0=4, x1=13, y1=13):
    c.box(x0, y0, x1, y1, (210, 210, 220), DARK)
    c.rect(x0 + 1.5, y0 + 1.5, x0 + 7, y1 - 1.5, (20, 60, 30))
    c.polyline([(x0 + 1.5, y1 - 3), (x0 + 3, y1 - 3), (x0 + 3, y0 + 3), (x0 + 5, y0 + 3), (x0 + 5, y1 - 3),
                (x0 + 7, y1 - 3)], (120, 255, 120))
    c.disc(x1 - 2.5, y0 + 2.5, 1, RED)
    c.disc(x1 - 2.5, y1 - 2.5, 1, GREY)


def draw_run(c):
    c.polygon([(3, 1.5), (14, 8), (3, 14.5)], GREEN)
    c.polyline([(3, 1.5), (14, 8), (3, 14.5), (3, 1.5)], DARK)


def draw_stop(c):
    c.box(2.5, 2.5, 13.5, 13.5, RED, DARK)


def draw_find_instruments(c):
    instrument(c, 0.5, 1, 11, 9)
    c.disc(10.5, 10.5, 3.5, WHITE)
    c.ring(10.5, 10.5, 3.5, DARK, 1.3)
    c.line(13, 13, 15.5, 15.5, BROWN, 2)


def draw_remove_device(c):
    instrument(c, 0.5, 2, 12, 11)
    c.line(9, 9, 15, 15, RED, 2)
    c.line(15, 9, 9, 15, RED, 2)


def list_icon(c, x0=1, y0=1, x1=11, y1=15):
    c.box(x0, y0, x1, y1, WHITE, DARK)
    for i in range(4):
        y = y0 + 2.5 + i * (y1 - y0 - 3) / 4
        c.rect(x0 + 1.5, y, x0 + 3, y + 1.2, GREEN)
        c.rect(x0 + 4, y, x1 - 1.5, y + 1.2, GREY)


def sliders(c, x0=6, y0=3, x1=15, y1=15):
    c.box(x0, y0, x1, y1, (225, 225, 235), DARK)
    for i, level in enumerate((0.3, 0.7, 0.5)):
        x = x0 + 2 + i * (x1 - x0 - 4) / 2
        c.line(x, y0 + 1.5, x, y1 - 1.5, GREY)
        y = y0 + 1.5 + level * (y1 - y0 - 3)
        c.rect(x - 1.2, y - 0.8, x + 1.2, y + 0.8, BLUE)


def draw_manager(c):
    list_icon(c, 2, 1, 14, 15)


def draw_control_bar(c):
    sliders(c, 1, 1, 15, 15)


def draw_manager_and_bar(c):
    list_icon(c, 0.5, 1, 9, 15)
    sliders(c, 7, 4, 15.5, 15.5)


TOOLBARS = {
    # small, large: the images in button order
    (128, 207): [draw_new, draw_open, draw_save, draw_cut, draw_copy, draw_paste, draw_print, draw_capture,
                 draw_arrange, draw_about],
    (165, 209): [draw_edit(n) for n in range(8)],
    (170, 212): [draw_zoom_out, draw_zoom_in, draw_fit, draw_zoom_rect, draw_zoom_click, draw_pan, draw_normal],
    (174, 211): [draw_add_bar, draw_remove_bar, draw_add_measurement, draw_remove_measurement],
    (176, 213): [draw_pattern_file, draw_find_previous, draw_find_next],
    (206, 208): [draw_run, draw_stop, draw_find_instruments, draw_remove_device, draw_manager, draw_control_bar,
                 draw_manager_and_bar],
}


# ---- Signal-tree images (27 x 11 on white) ---------------------------------------------------------

def tree_image(draw):
    c = Canvas(27, 11, 27, 11, WHITE)
    if draw:
        draw(c)
    return c


def tree_logic(colour):
    def draw(c):
        c.polyline([(1, 9), (6, 9), (6, 2), (13, 2), (13, 9), (20, 9), (20, 2), (26, 2)], colour, 1.2)
    return draw


def tree_bus(colour):
    def draw(c):
        c.polyline([(0.5, 5.5), (3, 2), (11, 2), (14, 9), (22, 9), (24.5, 5.5)], colour, 1.1)
        c.polyline([(0.5, 5.5), (3, 9), (11, 9), (14, 2), (22, 2), (24.5, 5.5)], colour, 1.1)
    return draw


def tree_analog(colour):
    def draw(c):
        c.polyline([(x * 0.5, 5.5 - 3.8 * math.sin(x * 0.5 / 26 * 2 * math.pi)) for x in range(0, 53)], colour, 1.2)
    return draw


def tree_clock(colour):
    def draw(c):
        c.polyline([(1, 9), (4, 9), (4, 2), (7, 2), (7, 9), (10, 9), (10, 2), (13, 2), (13, 9), (16, 9), (16, 2),
                    (19, 2), (19, 9), (22, 9), (22, 2), (25, 2)], colour, 1.1)
    return draw


TREE_IMAGES = [
    None,                       # 8000: no picture
    tree_logic(GREEN),          # 151: a logic channel
    tree_logic(BLUE),           # 152
    tree_clock(GREEN),          # 153
    tree_bus(BLUE),             # 154: a bus (pod)
    tree_bus(GREEN),            # 155
    tree_analog(ORANGE),        # 156: an analog channel
    tree_analog(BLUE),          # 157
    tree_logic(RED),            # 158
    tree_bus(RED),              # 159
    tree_analog(RED),           # 160
    tree_clock(BLUE),           # 161
    tree_logic(DARK),           # 162
    tree_bus(DARK),             # 163
    tree_analog(DARK),          # 164
]


# ---- Trigger-condition pictures (20 x 20 on white) -------------------------------------------------
# Picture k shows the condition whose code is k - 1 (the settings texts carry code + 1): 0 any,
# 1 high, 2 low, 3 rising edge, 4 falling edge, 5 either edge; 7 and 8 a high and a low pulse.

def condition_image(draw):
    c = Canvas(20, 20, 20, 20, WHITE)
    c.line(2, 17.5, 18, 17.5, GREY, 0.8)  # the time axis under every picture
    if draw:
        draw(c)
    return c


def cond_none(c):
    c.line(6, 10, 14, 10, GREY, 1.4)


def cond_any(c):
    c.line(5, 4, 15, 15, DARK, 1.8)
    c.line(15, 4, 5, 15, DARK, 1.8)


def cond_level(high):
    def draw(c):
        y = 4 if high else 15
        c.line(2, y, 18, y, BLUE, 2.0)
    return draw


def cond_edge(rising, falling):
    def draw(c):
        if rising:
            c.polyline([(2, 15), (8, 15), (8, 4), (12 if falling else 18, 4)], BLUE, 1.8)
            c.polygon([(5.5, 11), (10.5, 11), (8, 7.5)], RED)
        if falling:
            x0 = 12 if rising else 2
            c.polyline([(x0, 4), (14 if rising else 10, 4), (14 if rising else 10, 15), (18, 15)], BLUE, 1.8)
            xa = 14 if rising else 10
            c.polygon([(xa - 2.5, 8), (xa + 2.5, 8), (xa, 11.5)], RED)
    return draw


def cond_pulse(high):
    def draw(c):
        a, b = (15, 4) if high else (4, 15)
        c.polyline([(2, a), (6, a), (6, b), (14, b), (14, a), (18, a)], BLUE, 1.8)
    return draw


CONDITION_IMAGES = [
    cond_none,                   # 1003
    cond_any,                    # 1004: any
    cond_level(True),            # 1005: high
    cond_level(False),           # 1006: low
    cond_edge(True, False),      # 1007: rising edge
    cond_edge(False, True),      # 1008: falling edge
    cond_edge(True, True),       # 1009: either edge
    cond_pulse(True),            # 1010: high pulse
    cond_pulse(False),           # 1011: low pulse
]


# ---- PNG ------------------------------------------------------------------------------------------

def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def strip(draws, size):
    rows = [[] for _ in range(size)]
    for draw in draws:
        c = Canvas(size, size)
        draw(c)
        for y in range(size):
            rows[y].extend(c.px[y])
    return rows


def main():
    lang = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "lang")
    images = {}
    for (small, large), draws in TOOLBARS.items():
        images[small] = strip(draws, 16)
        images[large] = strip(draws, 32)
    images[8000] = tree_image(TREE_IMAGES[0]).px
    for i, draw in enumerate(TREE_IMAGES[1:]):
        images[151 + i] = tree_image(draw).px
    for i, draw in enumerate(CONDITION_IMAGES):
        images[1003 + i] = condition_image(draw).px
    for bundle in ("YMSO_ENU", "YMSO_CHT", "YMSO_CHS"):
        folder = os.path.normpath(os.path.join(lang, bundle))
        os.makedirs(folder, exist_ok=True)
        for bitmap, rows in images.items():
            write_png(os.path.join(folder, "%d.png" % bitmap), rows)


if __name__ == "__main__":
    main()
