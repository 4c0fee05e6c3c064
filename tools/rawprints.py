#!/usr/bin/env python3
"""Finds lines of the game and the engine that print a text past base::print.

A text printed to standard output or standard error may come from data/, where a control character
would act on the terminal. base::print (base/include/base/print.h) makes each "%s" say whether its
text is a Name, written out, or the program's own. So nothing may put a text on the terminal itself:
  - printf, vprintf, wprintf, SDL_Log and its kinds (SDL_LogInfo, SDL_LogMessage, ...), err, warn
    and their kinds (from <err.h>) and error (from <error.h>), whose format holds a text conversion
    ("%s", "%ls", "%S", "%1$s", ...) or is not a string literal (a text passed on as the format);
  - fprintf, vfprintf, fwprintf and dprintf to the output (below), of such a format;
  - puts, perror and psignal, or fputs and fputws to the output, of anything but a string literal;
  - putchar, or putc and fputc to the output, of anything but a character literal (a character of a
    text may be a control character);
  - fwrite to the output, and write and writeWhole to it of anything but a string literal;
  - std::cout, std::cerr, std::clog and their wide kinds, in any use.
The output is stdout and stderr, descriptors 1 and 2 (STDOUT_FILENO, fileno(stdout), ...), and a
name the same file gives one of these or uncapturedOutput() (FILE* out = stdout; pollfd p = {
uncapturedOutput(), ...}: out, p.fd). A stream is also the output unless the same file gives it from
fopen, fdopen of another descriptor, tmpfile, popen or File::openStream: a FILE* passed in may be
stdout. A descriptor passed in is taken for a file, which the program's own files are.
A line that only says the program's own words (printf("Nothing to save\\n")) passes. So do the
writers of ALLOWED_FUNCTIONS, which pass on lines made beforehand through base::print's writing out.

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

# Async-signal-safe writers of lines made before through base::print's writing out (a signal's
# handler may not format): path -> functions
ALLOWED_FUNCTIONS = {
    os.path.join("base", "src", "platform", "endsignals.cpp"): {"say"},
    os.path.join("base", "src", "platform", "readycopies.cpp"): {"sayPast"},
}

FORMATTED = {
    # name: where its format is among the arguments, and where the stream or descriptor is (None: the
    # output itself)
    "printf": (0, None), "vprintf": (0, None), "wprintf": (0, None), "vwprintf": (0, None),
    "fprintf": (1, 0), "vfprintf": (1, 0), "fwprintf": (1, 0), "vfwprintf": (1, 0),
    "dprintf": (1, 0), "vdprintf": (1, 0),
    "SDL_Log": (0, None), "SDL_LogVerbose": (1, None), "SDL_LogDebug": (1, None), "SDL_LogInfo": (1, None),
    "SDL_LogWarn": (1, None), "SDL_LogError": (1, None), "SDL_LogCritical": (1, None),
    "SDL_LogMessage": (2, None), "SDL_LogMessageV": (2, None),
    "err": (1, None), "verr": (1, None), "errx": (1, None), "verrx": (1, None),
    "warn": (0, None), "vwarn": (0, None), "warnx": (0, None), "vwarnx": (0, None),
    "error": (2, None), "error_at_line": (4, None),
}
# Those only calls where the file includes their header: other functions have their names
HEADER = {name: "err.h" for name in ("err", "verr", "errx", "verrx", "warn", "vwarn", "warnx", "vwarnx")}
HEADER.update({"error": "error.h", "error_at_line": "error.h"})
# name: (where the text is, where the stream or descriptor is (None: the output itself), what the text is)
UNFORMATTED = {
    "puts": (0, None, "text"), "perror": (0, None, "text"), "psignal": (1, None, "text"),
    "fputs": (0, 1, "text"), "fputws": (0, 1, "text"), "fputs_unlocked": (0, 1, "text"),
    "putchar": (0, None, "char"), "putwchar": (0, None, "char"), "putchar_unlocked": (0, None, "char"),
    "putc": (0, 1, "char"), "fputc": (0, 1, "char"), "putwc": (0, 1, "char"), "fputwc": (0, 1, "char"),
    "putc_unlocked": (0, 1, "char"), "fputc_unlocked": (0, 1, "char"),
    "fwrite": (0, 3, "any"), "fwrite_unlocked": (0, 3, "any"),
    "write": (1, 0, "text"), "writeWhole": (1, 0, "text"), "writev": (1, 0, "any"),
}
CALL = re.compile(r"(?<![\w.>])(?:std::|::|platform::|base::platform::)?(%s)\s*\("
                  % "|".join(sorted(set(FORMATTED) | set(UNFORMATTED), key=len, reverse=True)))
STREAM = re.compile(r"(?<![\w.>])(?:std::)?(cout|cerr|clog|wcout|wcerr|wclog)\b")
TEXT_CONVERSION = re.compile(r"%(?:\d+\$)?[-+ #0'I]*(?:\*(?:\d+\$)?|\d+)?(?:\.(?:\*(?:\d+\$)?|\d+)?)?"
                             r"(?:hh|h|ll|l|z|j|t|L|q)?[sS]")
# What names the output; a descriptor given as a number is the output when it is 1 or 2
OUTPUT_SOURCE = re.compile(r"\b(?:stdout|stderr|STDOUT_FILENO|STDERR_FILENO)\b|\buncapturedOutput\s*\(|"
                           r"\b(?:dup|dup2|fdopen)\s*\(\s*[12]\s*[,)]")
OUTPUT = {"stdout", "stderr", "1", "2", "STDOUT_FILENO", "STDERR_FILENO"}
# What opens a stream of the program's own
OPENED = re.compile(r"\b(?:fopen|fopen64|tmpfile|popen|fmemopen|open_memstream|openStream|fdopen\s*\(\s*(?![12]\s*[,)]))")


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


CHARACTER = re.compile(r"^(?:u8|u|U|L)?'(?:[^'\\]|\\.)+'$")


def given(text, source):
    """The names the file gives something that source matches, by assignment or initialisation
    (FILE* out = stdout; pollfd p = { uncapturedOutput(), POLLOUT, 0 })"""
    names = set()
    for statement in re.split(r";|[{}]\s*\n", text):
        m = source.search(statement)
        if not m:
            continue
        name = re.search(r"(\w+)\s*(?:\[[^\]]*\]\s*)?(?:=(?!=)\s*\{?|\{)[^=]*$", statement[:m.start()])
        if name:
            names.add(name.group(1))
    return names


def names_of(arg):
    """The name an argument stands for: out for out, *out, out.fd, out->fd, (out)"""
    arg = arg.strip().strip("()").lstrip("*&").strip()
    m = re.match(r"^(\w+)(?:\s*(?:\.|->)\s*\w+)?$", arg)
    return m.group(1) if m else None


def enclosing_functions(text):
    """For each line, the function whose definition begins last at or before it (a line at the left
    edge that opens a body)"""
    functions, current = [], None
    for line in text.split("\n"):
        m = re.match(r"^[A-Za-z_][\w:<>,\s\*&]*?\b(\w+)\s*\([^;]*\{\s*$", line)
        if m:
            current = m.group(1)
        functions.append(current)
    return functions


def raw_prints(path, text):
    text = blank_comments(text)
    outputs = given(text, OUTPUT_SOURCE)
    opened = given(text, OPENED) - outputs
    includes = set(re.findall(r"#\s*include\s*<([^>]+)>", text))
    allowed = ALLOWED_FUNCTIONS.get(path, set())
    functions = enclosing_functions(text) if allowed else []

    def output(arg, stream):
        """Whether a stream (FILE*) or descriptor argument is the output"""
        if arg in OUTPUT or OUTPUT_SOURCE.search(arg):
            return True
        name = names_of(arg)
        if name in outputs:
            return True
        # A stream not opened here may be stdout
        return stream and name not in opened

    found = []
    for m in CALL.finditer(text):
        name = m.group(1)
        if name in HEADER and HEADER[name] not in includes:
            continue
        args, end = arguments(text, m.end() - 1)
        if not args or args == [""]:
            continue
        raw = False
        if name in FORMATTED:
            at, where = FORMATTED[name]
            stream = name in ("fprintf", "vfprintf", "fwprintf", "vfwprintf")
            raw = len(args) > at and (where is None or output(args[where], stream)) and prints_a_text(args[at])
        else:
            at, where, kind = UNFORMATTED[name]
            stream = where is not None and name not in ("write", "writeWhole", "writev")
            if len(args) > at and (where is None or (len(args) > where and output(args[where], stream))):
                if kind == "text":
                    raw = literal_text(args[at]) is None and args[at] not in ("nullptr", "NULL", "0")
                elif kind == "char":
                    raw = not CHARACTER.match(args[at])
                else:
                    raw = True
        line = text.count("\n", 0, m.start()) + 1
        if raw and functions and functions[line - 1] in allowed:
            raw = False
        if raw:
            call = " ".join(text[m.start():end].split())
            found.append("%s:%d: %s" % (path, line, call[:160]))
    for m in STREAM.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        found.append("%s:%d: std::%s" % (path, line, m.group(1)))
    found.sort(key=lambda f: int(f.split(":")[1]))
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
