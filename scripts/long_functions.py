#!/usr/bin/env python3
"""Lists the C++ functions longer than a number of lines, longest first.

Usage: scripts/long_functions.py [LINES] [FILE...]

LINES defaults to 100; the files default to the sources of core/,
calculus/, formats/ and platform/ that git tracks. A function is a brace
block whose header ends in a parameter list (control statements, lambdas,
classes and namespaces are not counted); comments and string literals are
blanked first. A heuristic for finding what to split, not a parser.
"""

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


def main():
    limit = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    paths = sys.argv[2:]
    if not paths:
        listed = subprocess.run(['git', 'ls-files', 'core', 'calculus', 'formats', 'platform'],
                                capture_output=True, text=True, check=True).stdout.split()
        paths = [p for p in listed if re.search(r'\.(cc|h|y|l)$', p)]
    rows = [(length, path, first, name) for path in paths for length, first, name in functions(path) if length > limit]
    for length, path, first, name in sorted(rows, reverse=True):
        print(f'{length:5d} {path}:{first} {name}')


if __name__ == '__main__':
    main()
