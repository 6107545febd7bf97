#!/usr/bin/python3
"""Checks that the pictures in resources/ (or the given directory) still fit
the controls drawn over them: pixel sizes and formats, the opaque areas of the
button and thumb pictures, the thumb bands that the sliders cut off, and that
the meter's two half-disc pictures fill their width up to the flat side.

    /usr/bin/python3 resources/tools/check_art.py [dir]

Prints one line per failed check and exits with status 1 if any failed.
"""

import os
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))

# name: (width, height, mode, opaque box (x0, x1, y0, y1) inclusive or None)
PICTURES = {
    "SemiClip.png": (358, 700, "RGBA", None),
    "SemiCircle.png": (350, 700, "RGBA", None),
    "Active_Off.png": (155, 90, "RGBA", (5, 138, 3, 72)),
    "Active_On.png": (155, 90, "RGBA", (5, 138, 5, 74)),
    "Backround.png": (1024, 1024, "RGB", None),
    "HorizontalSlider.png": (124, 90, "RGBA", (10, 111, 11, 76)),
    "VerticalSlider.png": (90, 124, "RGBA", (11, 76, 9, 110)),
}


def check(directory):
    failures = []

    def fail(msg):
        failures.append(msg)

    alphas = {}
    pixels = {}
    for name, (w, h, mode, box) in PICTURES.items():
        path = os.path.join(directory, name)
        if not os.path.isfile(path):
            fail("%s: missing" % name)
            continue
        img = Image.open(path)
        if img.format != "PNG":
            fail("%s: not a PNG" % name)
        if img.size != (w, h):
            fail("%s: size %dx%d, expected %dx%d" % (name, img.width, img.height, w, h))
        if img.mode != mode:
            fail("%s: mode %s, expected %s (8 bits per channel)" % (name, img.mode, mode))
        if img.info.get("interlace"):
            fail("%s: interlaced" % name)
        if mode == "RGBA" and img.mode == "RGBA":
            pixels[name] = np.asarray(img)
            a = pixels[name][..., 3]
            alphas[name] = a
            if box is not None:
                ys, xs = np.nonzero(a == 255)
                got = (xs.min(), xs.max(), ys.min(), ys.max()) if len(xs) else None
                if got != box:
                    fail("%s: opaque area %s, expected x %d..%d, y %d..%d" % ((name, got) + box))

    # Across the track 5 px on each side of a thumb are cut off by the slider:
    # the leading band must be clear, the trailing one at most a faint shadow.
    bands = {
        "HorizontalSlider.png": (lambda a: a[:5, :], lambda a: a[-5:, :]),
        "VerticalSlider.png": (lambda a: a[:, :5], lambda a: a[:, -5:]),
    }
    for name, (lead, trail) in bands.items():
        if name in alphas:
            a = alphas[name]
            if lead(a).max() != 0:
                fail("%s: leading 5-px band not transparent" % name)
            if trail(a).max() > 32:
                fail("%s: trailing 5-px band alpha %d > 32" % (name, trail(a).max()))

    # The meter halves. The meter stretches each picture, whatever its width,
    # over a half-disc whose flat side lies on its centre line; so the content
    # spans the whole width, curved side on the left edge, flat side on the
    # right edge, and nothing lies outside that stretched half-disc.
    halves = ("SemiCircle.png", "SemiClip.png")
    for name in halves:
        if name in alphas:
            a = alphas[name]
            h, w = a.shape
            ys, xs = np.mgrid[0:h, 0:w] + 0.5
            r = np.hypot((xs - w) / w, (ys - h / 2.0) / (h / 2.0))
            if a[r > 1.0 + 2.0 / h].max() != 0:
                fail("%s: paint outside the half-disc" % name)
    # The two halves meet on the meter's centre line only if the flat-side
    # column carries the content found 5 px inside it: visible on the same
    # rows (a few may differ where a ragged edge crosses), about as opaque
    # overall, and of about the same colour. A transparent or faded strip at
    # the flat side shows as a dark seam down the middle of the meter.
    for name in halves:
        if name in pixels:
            p = pixels[name].astype(np.float64)
            edge, inner = p[:, -1], p[:, -6]
            shown_inner = inner[:, 3] >= 16
            missing = np.count_nonzero(shown_inner & (edge[:, 3] < 16))
            if missing > 0.02 * max(1, np.count_nonzero(shown_inner)):
                fail("%s: flat-side column transparent on %d rows where the column 5 px inside shows content"
                     % (name, missing))
            cover_edge, cover_inner = edge[:, 3].sum(), inner[:, 3].sum()
            if cover_edge < 0.9 * cover_inner:
                fail("%s: flat-side column %.0f%% as opaque as the column 5 px inside"
                     % (name, 100.0 * cover_edge / max(cover_inner, 1.0)))
            elif cover_inner > 0:
                mean_edge = (edge[:, :3] * edge[:, 3:]).sum(axis=0) / cover_edge
                mean_inner = (inner[:, :3] * inner[:, 3:]).sum(axis=0) / cover_inner
                if np.abs(mean_edge - mean_inner).max() > 24:
                    fail("%s: flat-side column's colour %s differs from the column 5 px inside %s"
                         % (name, mean_edge.round().astype(int).tolist(), mean_inner.round().astype(int).tolist()))
    if "SemiCircle.png" in alphas:
        a = alphas["SemiCircle.png"]
        if a[320:380, 300:350].max() != 0:
            fail("SemiCircle.png: centre not an open hole")
    return failures


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(HERE)
    failures = check(directory)
    for f in failures:
        print(f)
    if failures:
        return 1
    print("all pictures fit (%s)" % directory)
    return 0


if __name__ == "__main__":
    sys.exit(main())
