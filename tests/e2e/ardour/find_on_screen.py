#!/usr/bin/env python3
"""Finds what the driver points at in Ardour's window, in a screenshot of the whole screen,
inside the rectangle of Ardour's main window. Ardour draws its canvas itself, so its tracks,
regions and processors have no windows of their own to look up; they are found by colour.

  find_on_screen.py plugin-slot <screenshot> <x> <y> <w> <h>
      The centre "x y" of the Groovesmith entry in the Song strip's processor box: the only
      plug-in in the session, drawn as a dark red bar (a plug-in before the fader).
  find_on_screen.py song-row <screenshot> <x> <y> <w> <h>
      "left top bottom" of the song's waveform on the Song track: the first column where the
      song sounds (its first downbeat) and the rows it fills. The waveform is filled in a
      lighter shade of the track's colour, pink (make_session.lua fixes it).
"""
import subprocess
import sys


def load(path):
    """The screenshot as width, height and packed RGB bytes."""
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    magic, width, height, _, pixels = data.split(maxsplit=4)
    if magic != b"P6":
        sys.exit(f"{path}: not an RGB picture")
    return int(width), int(height), pixels


def matching_runs(picture, area, matches):
    """For each row of the area, the longest run of matching pixels as (row, first, length)."""
    width, height, pixels = picture
    x0, y0, w, h = area
    runs = []
    for y in range(max(0, y0), min(height, y0 + h)):
        best_start, best_length, start = 0, 0, None
        for x in range(max(0, x0), min(width, x0 + w) + 1):
            i = 3 * (y * width + x)
            if x < min(width, x0 + w) and matches(pixels[i], pixels[i + 1], pixels[i + 2]):
                if start is None:
                    start = x
            elif start is not None:
                if x - start > best_length:
                    best_start, best_length = start, x - start
                start = None
        runs.append((y, best_start, best_length))
    return runs


def plug_in_red(r, g, b):
    return 0x50 <= r <= 0x90 and r - g >= 0x25 and abs(g - b) <= 8


def waveform_pink(r, g, b):
    return r >= 0xb0 and r - g >= 0x18 and abs(g - b) <= 8


def plugin_slot(picture, area):
    # The entry is a bar about as wide as the strip; nothing else of that red is wider than a
    # meter's segment.
    rows = [(y, start, length) for y, start, length in matching_runs(picture, area, plug_in_red) if length >= 60]
    if not rows:
        sys.exit("no plug-in entry in the window")
    first, last = rows[0][0], rows[0][0]
    for y, _, _ in rows:
        if y > last + 2:
            break
        last = y
    start, length = rows[0][1], rows[0][2]
    print(start + length // 2, (first + last) // 2)


def song_row(picture, area):
    rows = [(y, start) for y, start, length in matching_runs(picture, area, waveform_pink) if length >= 20]
    if not rows:
        sys.exit("no song waveform in the window")
    print(min(start for _, start in rows), rows[0][0], rows[-1][0])


def main():
    if len(sys.argv) != 7 or sys.argv[1] not in ("plugin-slot", "song-row"):
        sys.exit(__doc__)
    picture = load(sys.argv[2])
    area = tuple(int(v) for v in sys.argv[3:7])
    (plugin_slot if sys.argv[1] == "plugin-slot" else song_row)(picture, area)


if __name__ == "__main__":
    main()
