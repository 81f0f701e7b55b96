#!/usr/bin/env python3
"""Cuts the link labels' font out of AR PL UMing: only the glyphs the four
links draw, under a family name of its own, for the Linux build to carry
inside the program.

    make_link_font.py --source uming.ttc --text-file captions.txt --output link_font.ttf

The links need a Song face with 宋体's advances, and AR PL UMing is one. The
whole collection is 20 MB; the program that maps it to draw some twenty
glyphs keeps about 4 MB of it resident, since every glyph lookup faults in
pages of its tables. The cut keeps the outlines, the embedded bitmaps and
the metrics of those glyphs unchanged, and the letters FreeType's hinting
measures a face on: its light hinting finds the heights strokes snap to on
reference letters (H, O, x, d, ... for Latin; 田, 他, 们, ... for Chinese), and
without them the captions would be hinted a pixel differently from the
system's copy. Its own family name keeps it apart from the
system's copy. The output depends only on the source font and the text:
no time stamp is written, so two builds give the same bytes.
"""

import argparse

from fontTools import subset

FAMILY = "Velmora Link Song"
# Family, full name and typographic family; the PostScript name has no spaces.
FAMILY_NAME_IDS = (1, 4, 16)
POSTSCRIPT_NAME_ID = 6
PRINTABLE_ASCII = "".join(chr(c) for c in range(0x20, 0x7F))
# The ideographs FreeType's auto-hinter measures CJK faces on: its standard
# width characters, then its blue zones' top and bottom characters (the
# strings in its afblue.dat).
HINTING_IDEOGRAPHS = ("田囗"
                      "他们你來們到和地对對就席我时時會来為能舰說说这這齊"
                      "军同已愿既星是景民照现現理用置要軍那配里開雷露面顾"
                      "个为人他以们你來個們到和大对對就我时時有来為要說说"
                      "主些因它想意理生當看着置者自著裡过还进進過道還里面")


def make_options(face):
    options = subset.Options()
    # Kept as in the source: embedded bitmaps, every name, layout feature
    # and hint, and an outlined .notdef.
    options.drop_tables = [t for t in options.drop_tables if t not in ("EBDT", "EBLC", "EBSC")]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.layout_features = ["*"]
    options.hinting = True
    options.notdef_outline = True
    options.font_number = face
    return options


def rename(font):
    for record in font["name"].names:
        if record.nameID in FAMILY_NAME_IDS:
            record.string = FAMILY
        elif record.nameID == POSTSCRIPT_NAME_ID:
            record.string = FAMILY.replace(" ", "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="AR PL UMing (uming.ttc)")
    parser.add_argument("--face", type=int, default=0, help="face in the collection: 0 is CN")
    parser.add_argument("--text-file", required=True, help="the captions, UTF-8")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    with open(args.text_file, encoding="utf-8") as f:
        text = f.read() + PRINTABLE_ASCII + HINTING_IDEOGRAPHS
    options = make_options(args.face)
    font = subset.load_font(args.source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    missing = sorted({c for c in text if c.strip()} - {chr(u) for u in font.getBestCmap()})
    if missing:
        raise SystemExit("make_link_font: %s has no glyph for %s" % (args.source, "".join(missing)))
    rename(font)
    font.recalcTimestamp = False
    subset.save_font(font, args.output, options)


if __name__ == "__main__":
    main()
