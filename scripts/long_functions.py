#!/usr/bin/env python3
"""Lists the C++ functions longer than a number of lines, longest first.

Usage: scripts/long_functions.py [LINES] [FILE...]
       scripts/long_functions.py --check ROOT ALLOWED

LINES defaults to 100; the files default to the sources of core/,
calculus/, formats/, compilers/, library/ and platform/ that git tracks.

With --check, holds the sources of the library and of lib/ and tools/
under ROOT (the scanners and parsers, .l and .y, among them: written by
hand, only their C++ output is generated) to the bars: no file over
1,000 lines, and no function over 100 lines unless the file ALLOWED
names it. Each line of ALLOWED is a path, a function name
and the reason ('#' starts a comment). Prints each breach, and each
named function that is no longer over the bar, and exits with 1 if any. A function is a brace
block whose header ends in a parameter list (control statements, lambdas,
classes and namespaces are not counted); comments and string literals are
blanked first. A heuristic for finding what to split, not a parser.
"""

import os
import re
import subprocess
import sys

CONTROL = re.compile(r'^\s*(if|for|while|switch|else|do|catch|try|namespace|struct|class|union|enum|extern)\b')
FUNCTION_END = re.compile(r'\)\s*(const|noexcept|override|final|->\s*[\w:<>*& ]+|\s)*$')


def blank(text):
    """The text with comments and string literals blanked, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif text[i] in '"\'':
            quote, j = text[i], i + 1
            while j < n and text[j] != quote:
                j += 2 if text[j] == '\\' else 1
            out.append(quote + re.sub(r'[^\n]', ' ', text[i + 1:j]) + quote)
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)


def functions(path):
    """(lines, first line, name) of each function of a file."""
    lines = blank(open(path, errors='replace').read()).split('\n')
    stack, found = [], []
    for number, line in enumerate(lines, 1):
        for column, char in enumerate(line):
            if char == '{':
                head, back = line[:column], number - 2
                while back >= 0 and '(' not in head and number - back < 8 and not re.search(r'[;{}]\s*$', lines[back]):
                    head = lines[back] + ' ' + head
                    back -= 1
                if '(' not in head and back >= 0 and not re.search(r'[;{}]\s*$', lines[back]):
                    head = lines[back] + ' ' + head
                is_function = (FUNCTION_END.search(head) and not CONTROL.search(head)
                               and not re.search(r'=\s*\[|\]\s*\(', head)
                               and not re.search(r'\b(if|for|while|switch|catch)\s*\(', head))
                names = re.findall(r'([~\w:]+)\s*\(', head)
                stack.append((number, bool(is_function), names[0] if names else '?'))
            elif char == '}' and stack:
                first, is_function, name = stack.pop()
                if is_function:
                    found.append((number - first + 1, first, name))
    return found


FILE_BAR = 1000
FUNCTION_BAR = 100
CHECKED = ('platform', 'core', 'calculus', 'formats', 'compilers', 'library', 'lib', 'tools')


def check(root, allowed_path):
    """The breaches of the bars under root, as lines of text."""
    allowed = set()
    for line in open(allowed_path):
        fields = line.split('#', 1)[0].split()
        if fields:
            allowed.add((fields[0], fields[1]))
    breaches, over = [], set()
    for folder in CHECKED:
        for directory, _, names in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(names):
                if not re.search(r'\.(cc|h|c|inc|l|y)$', name):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root)
                with open(path, errors='replace') as source:
                    count = sum(1 for _ in source)
                if count > FILE_BAR:
                    breaches.append(f'{relative}: {count} lines (the bar is {FILE_BAR})')
                for length, first, function in functions(path):
                    if length <= FUNCTION_BAR:
                        continue
                    over.add((relative, function))
                    if (relative, function) not in allowed:
                        breaches.append(f'{relative}:{first} {function}: {length} lines (the bar is {FUNCTION_BAR})')
    for relative, function in sorted(allowed - over):
        breaches.append(f'{relative} {function}: allowed, but not over the bar')
    return breaches


def main():
    if len(sys.argv) == 4 and sys.argv[1] == '--check':
        breaches = check(sys.argv[2], sys.argv[3])
        for breach in breaches:
            print(breach)
        sys.exit(1 if breaches else 0)
    limit = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    paths = sys.argv[2:]
    if not paths:
        listed = subprocess.run(['git', 'ls-files', 'core', 'calculus', 'formats', 'compilers', 'library', 'platform'],
                                capture_output=True, text=True, check=True).stdout.split()
        paths = [p for p in listed if re.search(r'\.(cc|h|y|l)$', p)]
    rows = [(length, path, first, name) for path in paths for length, first, name in functions(path) if length > limit]
    for length, path, first, name in sorted(rows, reverse=True):
        print(f'{length:5d} {path}:{first} {name}')


if __name__ == '__main__':
    main()
