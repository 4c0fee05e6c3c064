#!/usr/bin/env python3
"""Finds lines of the game and the engine that print a text past base::print.

A text printed to standard output or standard error may come from data/, where a control character
would act on the terminal. base::print (base/include/base/print.h) makes each "%s" say whether its
text is a Name, written out, or the program's own. So no printf-like call may print a text itself:
  - printf, vprintf, or fprintf, vfprintf and dprintf to stdout, stderr, 1 or 2, whose format holds
    a "%s" conversion, or is not a string literal (a text passed on as the format);
  - puts, or fputs to stdout or stderr, of anything but a string literal;
  - fwrite to stdout or stderr, and std::cout and std::cerr.
A line that only says the program's own words (printf("Nothing to save\\n")) passes. Files written
with fprintf, fputs and fwrite (a FILE* of their own) are no output and pass.

Usage: rawprints.py [root] [files...]: with files, only those are looked at (paths from root).
Prints each raw print as file:line: call, and ends with 1 when there is one.
rawprints.py --marked root: the check of the check. Ends with 0 when what it finds under root are
exactly the lines marked "// raw" (tests/fixtures/rawprints holds such a table of calls).
"""
import os
import re
import sys

FOLDERS = ("src", "base")
EXTENSIONS = (".cpp", ".h", ".c", ".hpp", ".cc")
# The helper itself, which calls printf for the others
ALLOWED = {os.path.join("base", "include", "base", "print.h")}

CALL = re.compile(r"(?<![\w.>])(?:std::)?(printf|vprintf|fprintf|vfprintf|dprintf|puts|fputs|fwrite)\s*\(")
STREAM = re.compile(r"(?<![\w.>])(?:std::)?(cout|cerr)\b")
TEXT_CONVERSION = re.compile(r"%[-+ #0]*(?:\*|\d+)?(?:\.(?:\*|\d+))?(?:hh|h|ll|l|z|j|t|L)?s")
OUTPUT = {"stdout", "stderr", "1", "2", "STDOUT_FILENO", "STDERR_FILENO"}


def blank_comments(text):
    """The text with comments turned to spaces (line feeds kept), string and character literals kept"""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments(text, start):
    """The top-level arguments of the call whose "(" is at start, as stripped texts, and where the call
    ends"""
    args, depth, i, begin = [], 0, start, start + 1
    while i < len(text):
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(text[begin:i].strip())
                return args, i + 1
        elif c == "," and depth == 1:
            args.append(text[begin:i].strip())
            begin = i + 1
        i += 1
    return args, len(text)


LITERAL = re.compile(r'^(?:(?:u8|u|U|L)?"(?:[^"\\]|\\.)*"\s*)+$', re.S)


def literal_text(arg):
    """The text of a string literal (adjacent ones joined); None when arg is no literal"""
    if not LITERAL.match(arg):
        return None
    return "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', arg))


def prints_a_text(format_arg):
    text = literal_text(format_arg)
    if text is None:
        return True
    # "%%s" is a percent sign and an s
    return bool(TEXT_CONVERSION.search(text.replace("%%", "")))


def raw_prints(path, text):
    text = blank_comments(text)
    found = []
    for m in CALL.finditer(text):
        name = m.group(1)
        args, end = arguments(text, m.end() - 1)
        if not args:
            continue
        raw = False
        if name in ("printf", "vprintf"):
            raw = prints_a_text(args[0])
        elif name in ("fprintf", "vfprintf", "dprintf"):
            raw = len(args) > 1 and args[0] in OUTPUT and prints_a_text(args[1])
        elif name == "puts":
            raw = literal_text(args[0]) is None
        elif name == "fputs":
            raw = len(args) > 1 and args[1] in OUTPUT and literal_text(args[0]) is None
        elif name == "fwrite":
            raw = len(args) > 3 and args[3] in OUTPUT
        if raw:
            line = text.count("\n", 0, m.start()) + 1
            call = " ".join(text[m.start():end].split())
            found.append("%s:%d: %s" % (path, line, call[:160]))
    for m in STREAM.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        found.append("%s:%d: std::%s" % (path, line, m.group(1)))
    return found


def sources(root):
    for folder in FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith(EXTENSIONS):
                    yield os.path.relpath(os.path.join(directory, name), root)


def marked(root):
    found, wanted = [], []
    for path in sorted(sources(root)):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        found += ["%s:%s" % (path, line.split(":")[1]) for line in raw_prints(path, text)]
        wanted += ["%s:%d" % (path, n + 1) for n, line in enumerate(text.split("\n")) if line.rstrip().endswith("// raw")]
    for line in sorted(set(found) - set(wanted)):
        print("Found, though not marked raw: %s" % line)
    for line in sorted(set(wanted) - set(found)):
        print("Marked raw, not found: %s" % line)
    if not wanted or found != wanted:
        return 1
    print("The %d marked lines found, no other" % len(wanted))
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--marked":
        return marked(sys.argv[2])
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    paths = sys.argv[2:] or sorted(sources(root))
    if not paths:
        print("Error: no source files under %s" % root)
        return 1
    found = []
    for path in paths:
        if path in ALLOWED:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            found += raw_prints(path, f.read())
    for line in found:
        print(line)
    if found:
        print("%d raw prints: print a text through base::print, with base::Name for a text from data/ "
              "and base::Plain for the program's own" % len(found))
        return 1
    print("No raw print in %d files" % len(paths))
    return 0


if __name__ == "__main__":
    sys.exit(main())
