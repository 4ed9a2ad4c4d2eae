"""The committed manifests of the development sets: written with --write, else checked."""

import os


def settle(manifest, text, write, differs, wrote, matched):
    """Writes `text` to the manifest when `write`; else compares it with the committed one and
    prints the rows that differ under `differs`. Returns the script's exit status."""
    if write:
        with open(manifest, "w") as handle:
            handle.write(text)
        print(wrote)
        return 0
    committed = ""
    if os.path.exists(manifest):
        with open(manifest) as handle:
            committed = handle.read()
    if committed != text:
        print(differs)
        old, new = set(committed.splitlines()), set(text.splitlines())
        for line in sorted(old - new):
            print("  - " + line)
        for line in sorted(new - old):
            print("  + " + line)
        return 1
    print(matched)
    return 0
