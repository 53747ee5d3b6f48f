#!/usr/bin/env python3
"""Lists the functions whose bodies run over a number of lines.

usage: function_length.py [--max N] [--known FILE] [--list] ROOT DIR...

Reads the .cpp and .h files of each DIR below ROOT and counts the lines of every
function body (the lines between its opening and closing brace). A lambda or a local
class inside a function counts as part of that function. Prints one line per function
over the limit, "file:line name lines", and exits 1 when one is not on the known list,
or when a function on the known list is no longer over the limit (so the list shrinks
as functions are split). --list prints every function over the limit and exits 0.

The parser is a brace counter, not a compiler: comments, string and character
literals and preprocessor lines are blanked first, then each '{' outside a function is
classed by the text before it (namespace, class, initializer or function).
"""

import argparse
import pathlib
import re
import sys

RAW_STRING = re.compile(r'R"([^(\s]*)\((.*?)\)\1"', re.S)


def blank(match):
    """The matched text with every character but newlines made a blank."""
    return re.sub(r"[^\n]", " ", match.group(0))


def strip_source(text):
    """The text with comments, literals and preprocessor lines blanked, lines kept."""
    text = RAW_STRING.sub(blank, text)
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            j = i
            while j < n and text[j] != "\n":
                if text[j] == "\\" and j + 1 < n and text[j + 1] == "\n":
                    j += 2
                    continue
                j += 1
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        if c == "/" and text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
            continue
        if c == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        if c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else " ")
            i = j
            continue
        out.append(c)
        if c == "\n":
            line_start = True
        elif not c.isspace():
            line_start = False
        i += 1
    return "".join(out)


SCOPE_KEYWORD = re.compile(r"^(?:template\s*<.*>\s*)?(?:typedef\s+)?(?:namespace|class|struct|union|enum|extern)\b", re.S)
NAME_BEFORE_PAREN = re.compile(r"((?:~?[A-Za-z_]\w*\s*::\s*)*(?:operator\s*[^\s(]+|~?[A-Za-z_]\w*))\s*$")


# Words followed by parentheses in a declaration that do not name it.
NOT_NAMES = {"__attribute__", "alignas", "decltype", "__declspec"}


def top_level(head):
    """The head with everything inside brackets removed (angle brackets too)."""
    out, depth = [], 0
    for c in head:
        if c in "(<[":
            if depth == 0:
                out.append(c)
            depth += 1
        elif c in ")>]" and depth > 0:
            depth -= 1
            if depth == 0:
                out.append(c)
        elif depth == 0:
            out.append(c)
    return "".join(out)


def classify(head):
    """What a '{' outside any function opens, by the text before it."""
    text = head.strip()
    if SCOPE_KEYWORD.match(text):
        return "scope", None
    if "(" not in text:
        return "init", None
    flat = top_level(text)
    if text.count("(") > text.count(")"):
        return "init", None
    before_paren = flat.split("(", 1)[0]
    if "=" in before_paren.replace("operator=", "").replace("==", ""):
        return "init", None
    for paren in (i for i, c in enumerate(text) if c == "("):
        match = NAME_BEFORE_PAREN.search(text[:paren])
        if match and match.group(1) not in NOT_NAMES:
            return "function", re.sub(r"\s+", "", match.group(1))
    return "function", "?"


def functions(text):
    """(name, first line, body lines) of each function in the stripped text."""
    stack = []  # entries: [kind, name, line of '{']
    head_start = 0
    in_init_list = False
    line = 1
    found = []
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
            continue
        if c not in "{};":
            continue
        inside_function = any(entry[0] == "function" for entry in stack)
        if c == "{":
            if inside_function:
                stack.append(["block", None, line])
                continue
            head = text[head_start:i]
            if in_init_list:
                prev = head.rstrip()[-1:] if head.strip() else ""
                if prev not in (")", "}"):
                    stack.append(["member-init", None, line])
                    continue
            kind, name = classify(head)
            if kind == "function":
                flat = top_level(head)
                after = flat.split(")", 1)[1] if ")" in flat else ""
                if re.search(r"(?<!:):(?!:)", after) and not in_init_list:
                    # A constructor's member initializers come before its body.
                    in_init_list = True
                    prev = head.rstrip()[-1:]
                    if prev not in (")", "}"):
                        stack.append(["member-init", None, line])
                        continue
                in_init_list = False
                stack.append(["function", name, line])
                continue
            stack.append([kind, name, line])
            if kind == "scope":
                head_start = i + 1
            continue
        if c == "}":
            if not stack:
                continue
            entry = stack.pop()
            if entry[0] == "function":
                found.append((entry[1], entry[2], max(0, line - entry[2] - 1)))
                head_start = i + 1
            elif entry[0] == "scope":
                head_start = i + 1
            continue
        # ';'
        if not inside_function and not (stack and stack[-1][0] in ("init", "member-init")):
            head_start = i + 1
            in_init_list = False
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max", type=int, default=80)
    parser.add_argument("--known", type=pathlib.Path)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("root", type=pathlib.Path)
    parser.add_argument("dirs", nargs="+")
    args = parser.parse_args()

    known = set()
    if args.known:
        for row in args.known.read_text().splitlines():
            row = row.split("#", 1)[0].strip()
            if row:
                known.add(row)

    over = {}
    for folder in args.dirs:
        for path in sorted((args.root / folder).glob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            relative = path.relative_to(args.root).as_posix()
            for name, first, lines in functions(strip_source(path.read_text(errors="replace"))):
                if lines > args.max:
                    over[f"{relative} {name}"] = (first, lines)

    status = 0
    for key, (first, lines) in sorted(over.items()):
        file, name = key.split(" ", 1)
        mark = "" if args.list or key in known else "  <- over the limit"
        print(f"{file}:{first} {name} {lines}{mark}")
        if mark:
            status = 1
    if not args.list:
        for key in sorted(known - over.keys()):
            print(f"{key}: on the known list but no longer over {args.max} lines; take it off")
            status = 1
    return 0 if args.list else status


if __name__ == "__main__":
    sys.exit(main())
