#!/usr/bin/env python3
"""Writes groovesmith(1) in roff from the tool's own --help texts, so the page says exactly
what the tool says: the top-level help gives the summary and the global options, each
command's help its usage, positionals, options and notes; a note beginning "Exit status:"
becomes the EXIT STATUS section.

Usage: make_manpage.py <groovesmith program> <version> <date YYYY-MM-DD>  (the page on stdout)
"""
import re
import subprocess
import sys

OPTION_WORD = re.compile(r"(?<![\w\\-])(--?[A-Za-z][\w-]*)")


def help_text(program, *command):
    return subprocess.run([program, *command, "--help"], check=True, capture_output=True, text=True).stdout


def escape(text):
    """Plain text as roff: backslashes escaped, option names in bold and typed with minus signs,
    a dash that starts a word (a negative number, "-" for standard output) a minus sign too,
    and the hyphens inside words left as hyphens."""
    text = text.replace("\\", "\\e")
    parts = OPTION_WORD.split(text)
    out = []
    for i, part in enumerate(parts):
        if i % 2:
            out.append("\\fB" + part.replace("-", "\\-") + "\\fR")
        else:
            out.append(re.sub(r"(?<!\w)-", r"\\-", part))
    return "".join(out)


def text_line(text):
    """A line of running text that roff cannot take for a request."""
    line = escape(text)
    return "\\&" + line if line[:1] in (".", "'") else line


class Help:
    """One --help text of CLI11: a summary, a usage line, titled blocks of items and notes."""

    def __init__(self, text):
        lines = text.rstrip("\n").split("\n")
        self.summary = lines[0].strip()
        self.usage = ""
        self.blocks = {}  # title -> [(term, description)]
        self.commands = []  # the names under "Subcommands:"
        self.notes = []  # paragraphs after the blocks
        block = None
        in_commands = False
        paragraph = []
        for line in lines[1:]:
            # The top-level help lists each command's name at the margin and its help indented.
            if in_commands and (not line.strip() or line.startswith(" ")):
                continue
            if in_commands and re.fullmatch(r"[a-z][\w-]*", line):
                self.commands.append(line)
                continue
            in_commands = False
            if line == "Subcommands:":
                in_commands = True
                block = None
            elif line.startswith("Usage: "):
                self.usage = line[len("Usage: "):].strip()
                block = None
            elif re.fullmatch(r"[A-Z][a-z]+:", line):
                block = self.blocks.setdefault(line[:-1], [])
            elif block is not None and line.startswith("  "):
                # An item is its term, then two spaces or more and its description; a line
                # indented further continues the description (after a term too long for its column).
                if block and re.match(r"^\s{6,}\S", line) and not line.strip().startswith("-"):
                    block[-1] = (block[-1][0], (block[-1][1] + " " + line.strip()).strip())
                else:
                    item = re.match(r"^\s+(\S.*?)(?:\s{2,}(\S.*))?$", line)
                    block.append((item.group(1), item.group(2) or ""))
            elif block is not None and not line.strip():
                continue
            elif line.strip():
                block = None
                paragraph.append(line.strip())
            elif paragraph:
                self.notes.append(" ".join(paragraph))
                paragraph = []
        if paragraph:
            self.notes.append(" ".join(paragraph))


def option_term(term):
    """'-o,--output OUT' -> bold names, italic value."""
    names, _, value = term.partition(" ")
    words = ", ".join("\\fB" + name.replace("-", "\\-") + "\\fR" for name in names.split(","))
    return words + (" \\fI" + value + "\\fR" if value else "")


def positional_term(term):
    """'SONG FILE ... REQUIRED' -> the name in italics, '...' when it takes several."""
    words = term.split()
    return "\\fI" + words[0] + "\\fR" + ("..." if "..." in words else "")


def items(lines, entries, term_of, skip_help=False):
    for term, description in entries:
        if skip_help and term.startswith("-h,"):
            continue
        lines += [".TP", term_of(term), text_line(description)]


def synopsis(usage, command=""):
    """'groovesmith generate [OPTIONS] SONG...' -> the program and command in bold, the rest in italics."""
    words = usage.split()
    bold = 2 if command and words[1:2] == [command] else 1
    rest = [re.sub(r"([A-Z][A-Z/]*)", r"\\fI\1\\fR", word) for word in words[bold:]]
    return [".B " + " ".join(words[:bold]).replace("-", "\\-")] + ([" ".join(rest)] if rest else [])


def main():
    program, version, date = sys.argv[1:4]
    top = Help(help_text(program))
    commands = top.commands
    helps = {name: Help(help_text(program, name)) for name in commands}

    name_line = re.sub(r"^Groovesmith\s+", "", top.summary).rstrip(".")
    lines = [
        '.TH GROOVESMITH 1 "%s" "Groovesmith %s" "User Commands"' % (date, version),
        ".SH NAME",
        "groovesmith \\- " + escape(name_line),
        ".SH SYNOPSIS",
    ]
    for name in commands:
        lines += synopsis(helps[name].usage, name) + [".br"]
    lines += [".B groovesmith", "\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR"]

    lines += [".SH DESCRIPTION", text_line(top.summary)]
    lines += [".SH OPTIONS"]
    items(lines, top.blocks.get("Options", []), option_term)

    exit_status = []
    lines += [".SH COMMANDS"]
    for name in commands:
        command = helps[name]
        lines += [".SS " + name.replace("-", "\\-"), text_line(command.summary), ".PP"] + synopsis(command.usage, name)
        items(lines, command.blocks.get("Positionals", []), positional_term)
        items(lines, command.blocks.get("Options", []), option_term, skip_help=True)
        for note in command.notes:
            if note.startswith("Exit status:"):
                exit_status.append(note[len("Exit status:"):].strip())
            else:
                lines += [".PP", text_line(note)]

    if exit_status:
        lines += [".SH EXIT STATUS", text_line(exit_status[0][:1].upper() + exit_status[0][1:])]
    lines += [".SH SEE ALSO", "\\fBgroovesmith\\-standalone\\fR(1)"]
    print("\n".join(lines))


if __name__ == "__main__":
    main()
