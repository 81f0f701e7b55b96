#!/usr/bin/env python3
"""guide_text.py SOURCE TARGET [--windows]: writes the players' guide
(Markdown, docs/players-guide.zh-CN.md) as the plain text every package
carries, 使用说明.txt: what Notepad, gedit and a terminal all show as it is.

Headings become 【title】 lines, each table row a block of "heading: value"
lines under the row's first cell, code blocks indented lines; backticks,
bold marks and link brackets go, and every paragraph is wrapped again at
76 columns, a Chinese character counting two. --windows writes it as
Notepad on every Windows version reads it: UTF-8 with a BOM and CR LF.
"""

import re
import sys
import unicodedata

WIDTH = 76
# What may not begin a line in Chinese text, and what may not end one.
NO_LINE_START = "，。、；：！？）》」』”’%,.;:!?)]"
NO_LINE_END = "（《「『“‘(["
CHINESE_PUNCTUATION = "，。、；：！？（）《》「」『』“”‘’—…"


def width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def inline(text):
    """A line's Markdown marks taken out: links as "text（address）"."""
    text = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r"\1（\2）", text)
    text = text.replace("**", "")
    return text.replace("`", "")


def joined(lines):
    """A paragraph's source lines as one: a space between them, as between
    a Chinese character and a Latin word in the text, but none between two
    Chinese characters or next to Chinese punctuation."""
    out = ""
    for line in lines:
        line = line.strip()
        if out and line and not (width(out[-1]) == 2 and width(line[0]) == 2) \
                and out[-1] not in CHINESE_PUNCTUATION and line[0] not in CHINESE_PUNCTUATION:
            out += " "
        out += line
    return out


def wrapped(text, first, rest):
    """text in lines of at most WIDTH columns, the first beginning with
    `first`, the others with `rest`: broken between Chinese characters or at
    spaces, never inside a Latin word or a short quoted label, never before
    closing punctuation."""
    # Units that stay whole: a run of spaces, or a short quoted label, a
    # Latin word or one other character with the closing punctuation after it.
    units = re.findall(r" +|(?:“[^”]{1,12}”|[\x21-\x7e]+|.)[%s]*" % re.escape(NO_LINE_START),
                       text)
    lines, line = [], first
    for unit in units:
        if width(line) + width(unit) > WIDTH and line.strip() and not unit.isspace():
            # An opening bracket or quote goes down with what it opens.
            carried = ""
            while line[-1] in NO_LINE_END and line[:-1].strip():
                carried = line[-1] + carried
                line = line[:-1]
            lines.append(line.rstrip())
            line = rest + carried
        if unit.isspace() and line == rest:
            continue
        line += unit
    lines.append(line.rstrip())
    return lines


def table_rows(lines):
    cells = [[inline(c.strip()) for c in line.strip().strip("|").split("|")] for line in lines]
    header, body = cells[0], [row for row in cells[1:] if not re.fullmatch(r":?-+:?", row[0])]
    out = []
    for row in body:
        out += wrapped(row[0], "● ", "  ")
        for name, value in zip(header[1:], row[1:]):
            out += wrapped(value, "    %s：" % name, "      ")
        out.append("")
    return out[:-1]


def convert(source):
    lines = source.split("\n")
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            if out and out[-1] != "":
                out.append("")
            i += 1
        elif line.lstrip().startswith("```"):
            # A code block, indented as its fence is (inside a list item too).
            pad = " " * (len(line) - len(line.lstrip()) + 4)
            i += 1
            while not lines[i].lstrip().startswith("```"):
                out.append((pad + lines[i].strip()).rstrip())
                i += 1
            i += 1
        elif line.startswith("# "):
            title = inline(line[2:])
            out += [title, "=" * width(title)]
            i += 1
        elif line.startswith("## "):
            if out and out[-1] == "":
                out.append("")
            out.append("【%s】" % inline(line[3:]))
            i += 1
        elif line.startswith("### "):
            out.append("■ %s" % inline(line[4:]))
            i += 1
        elif line.startswith("|"):
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(lines[i])
                i += 1
            out += table_rows(rows)
        else:
            # A paragraph or a list item, with the lines that continue it.
            item = re.match(r"( *)([-*]|\d+\.) ", line)
            indent = len(item.group(1)) if item else len(line) - len(line.lstrip())
            body = [line[item.end():] if item else line]
            i += 1
            while i < len(lines) and lines[i].strip() and not lines[i].startswith(("|", "#")) \
                    and not re.match(r" *([-*]|\d+\.) ", lines[i]) \
                    and not lines[i].lstrip().startswith("```"):
                body.append(lines[i])
                i += 1
            text = inline(joined(body))
            pad = " " * indent
            if item:
                mark = "• " if item.group(2) in "-*" else item.group(2) + " "
                out += wrapped(text, pad + mark, pad + " " * width(mark))
            else:
                out += wrapped(text, pad, pad)
    while out and out[-1] == "":
        out.pop()
    return "\n".join(out) + "\n"


def main(argv):
    windows = "--windows" in argv
    source, target = [a for a in argv if a != "--windows"]
    text = convert(open(source, encoding="utf-8").read())
    if windows:
        with open(target, "w", encoding="utf-8-sig", newline="\r\n") as f:
            f.write(text)
    else:
        with open(target, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv[1:])
