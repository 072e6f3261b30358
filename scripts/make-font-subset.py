#!/usr/bin/env python3
"""Cuts a Japanese face down to the characters the game draws, for the systems without one.

usage: make-font-subset.py FONT[#INDEX] SOURCE_DIR OUT.otf [OUT_CHARS.txt]

The characters are those of every string literal in the game's sources (its texts and the stage
catalogue) and the printable ASCII range, which numbers, times and key names are made of. The list
is written beside the font when asked, so that a check can show what is in it.
"""
import pathlib
import re
import sys

from fontTools import subset

# A C++ string literal, with an optional u8 prefix; raw strings are not used for texts.
LITERAL = re.compile(r'(?:u8)?"((?:[^"\\\n]|\\.)*)"')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def game_characters(source_dir):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in sorted(pathlib.Path(source_dir).rglob('*')):
        if path.suffix not in ('.cpp', '.h'):
            continue
        code = COMMENT.sub('', path.read_text(encoding='utf-8'))
        for literal in LITERAL.findall(code):
            chars.update(c for c in literal if ord(c) >= 0x80)
    return ''.join(sorted(chars))


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    font, _, index = sys.argv[1].partition('#')
    chars = game_characters(sys.argv[2])
    options = subset.Options()
    options.font_number = int(index or 0)
    options.name_IDs = ['*']
    options.name_languages = ['*']
    options.notdef_outline = True
    options.layout_features = ['*']
    loaded = subset.load_font(font, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=chars)
    subsetter.subset(loaded)
    subset.save_font(loaded, sys.argv[3], options)
    if len(sys.argv) == 5:
        pathlib.Path(sys.argv[4]).write_text(chars, encoding='utf-8')


if __name__ == '__main__':
    main()
