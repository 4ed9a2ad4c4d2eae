#!/usr/bin/env python3
"""Prints the settings in a Groovesmith state blob, as the host saved it, on one line:
name=value followed by a blank for each, so a shell can match "fillFrequency=5 "."""
import struct
import sys
import xml.etree.ElementTree as ElementTree

SETTINGS = ("selectedStyle", "engineMode", "breakSensitivity", "buildSensitivity", "dropSensitivity",
            "creativity", "stability", "fillFrequency", "activeControlPresetSlot", "startOnHostBar", "sections",
            "groove")


def main(path):
    data = open(path, "rb").read()
    # JUCE's binary XML envelope: "VC2!" as a little-endian magic number, the text's length, the text.
    magic, length = struct.unpack_from("<II", data)
    if magic != 0x21324356:
        sys.exit(f"{path}: not a JUCE XML state")
    root = ElementTree.fromstring(data[8:8 + length].rstrip(b"\0"))
    if root.tag != "KorvaneBeatloomState":
        sys.exit(f"{path}: a {root.tag} element, not a Groovesmith state")

    def shown(value):
        try:
            return f"{float(value):g}"
        except ValueError:
            return value

    print("".join(f"{name}={shown(root.get(name, '?'))} " for name in SETTINGS))


if __name__ == "__main__":
    main(sys.argv[1])
