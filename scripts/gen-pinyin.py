#!/usr/bin/env python3
"""Regenerates src/framework/data/pinyin_initials.txt, the table of pinyin
initials behind MakeFindCode, from the Unihan readings of Debian's
unicode-data package (apt-get install unicode-data).

For each character the customary Mandarin reading (kMandarin, its first value
when it lists the mainland and the Taiwan reading) is taken; a character
without one falls back to the most frequent reading (kHanyuPinlu), then the
first listed one of kXHC1983, kTGHZ2013 and kHanyuPinyin. The table keeps
only the first letter of that reading, with tone marks removed.

Usage: scripts/gen-pinyin.py [Unihan_Readings.txt[.bz2]] [output]
"""
import bz2
import re
import sys
import unicodedata
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_SOURCE = Path("/usr/share/unicode/Unihan_Readings.txt.bz2")
DEFAULT_OUTPUT = ROOT / "src/framework/data/pinyin_initials.txt"
FIELDS = ["kMandarin", "kHanyuPinlu", "kXHC1983", "kTGHZ2013", "kHanyuPinyin"]
RUN = 64  # code points per line


def open_text(path):
    if path.suffix == ".bz2":
        return bz2.open(path, "rt", encoding="utf-8")
    return open(path, encoding="utf-8")


def first_reading(field, value):
    first = value.split()[0]
    if field == "kHanyuPinlu":  # "xíng(2943) háng(218)": most frequent first
        return first.split("(")[0]
    if field in ("kXHC1983", "kTGHZ2013", "kHanyuPinyin"):  # "0442.080:háng,..."
        return first.split(":", 1)[1].split(",")[0]
    return first


def initial(reading):
    base = unicodedata.normalize("NFD", reading)[0].lower()
    if not re.fullmatch("[a-z]", base):
        raise ValueError(f"reading {reading!r} has no Latin initial")
    return base


def main():
    source = Path(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT_SOURCE
    output = Path(sys.argv[2]) if len(sys.argv) > 2 else DEFAULT_OUTPUT
    readings = {}
    version = "?"
    year = "?"
    with open_text(source) as f:
        for line in f:
            m = re.match(r"# Unicode version: (\S+)", line)
            if m:
                version = m.group(1)
            m = re.match(r"# \u00a9 (\d{4}) Unicode", line)
            if m:
                year = m.group(1)
            if line.startswith("#") or not line.strip():
                continue
            cp, field, value = line.rstrip("\n").split("\t")
            if field in FIELDS:
                readings.setdefault(int(cp[2:], 16), {})[field] = value

    letters = {}
    for cp, fields in readings.items():
        for field in FIELDS:
            if field in fields:
                letters[cp] = initial(first_reading(field, fields[field]))
                break

    blocks = sorted({cp - cp % RUN for cp in letters})
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        out.write(
            "# Pinyin initials of Chinese characters.\n"
            f"# Derived from Unihan_Readings.txt, Unicode {version}, (c) {year} Unicode, Inc., under the\n"
            "# Unicode License (see docs/third-party.md). Modified: each reading is reduced to\n"
            "# the first letter of the character's customary Mandarin reading.\n"
            "# Regenerate with scripts/gen-pinyin.py; do not edit by hand.\n"
            "# Each line: the first code point in hex, a space, then one letter for it and\n"
            "# each following code point; '.' marks a code point without a reading.\n"
        )
        for start in blocks:
            run = "".join(letters.get(start + i, ".") for i in range(RUN)).rstrip(".")
            out.write(f"{start:04X} {run}\n")
    print(f"{len(letters)} characters, {len(blocks)} lines -> {output}")


if __name__ == "__main__":
    main()
