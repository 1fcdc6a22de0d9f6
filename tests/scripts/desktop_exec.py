#!/usr/bin/env python3
"""The program and arguments a desktop entry's Exec value starts, undone as a launcher does it: the string
value's escapes first, then the quoting, then the field codes (%% a percent sign; the others, which stand
for files and URLs, are dropped as when the entry is started with none). Refuses what the format forbids:
a reserved character outside quotes, an unknown escape, an unclosed quote.

    desktop_exec.py ENTRY        prints each argument on a line of its own (NUL-free), fails on a fault
"""
import sys

RESERVED = set(' \t\n"\'\\><~|&;$*?#`')


def unescape_string(value):
    out, i = [], 0
    while i < len(value):
        c = value[i]
        if c == '\\' and i + 1 < len(value):
            nxt = value[i + 1]
            mapped = {'s': ' ', 'n': '\n', 't': '\t', 'r': '\r', '\\': '\\'}.get(nxt)
            if mapped is None:
                # Left for the quoting rules (\" \` \$ inside quotes).
                out.append(c + nxt)
            else:
                out.append(mapped)
            i += 2
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def split_exec(text):
    args, current, in_arg, i = [], [], False, 0
    while i < len(text):
        c = text[i]
        if c == ' ':
            if in_arg:
                args.append(''.join(current))
                current, in_arg = [], False
            i += 1
        elif c == '"':
            in_arg = True
            i += 1
            while True:
                if i >= len(text):
                    raise ValueError('unclosed quote')
                c = text[i]
                if c == '"':
                    i += 1
                    break
                if c == '\\':
                    if i + 1 >= len(text) or text[i + 1] not in '"`$\\':
                        raise ValueError(f'backslash before {text[i + 1:i + 2]!r} inside quotes')
                    current.append(text[i + 1])
                    i += 2
                    continue
                current.append(c)
                i += 1
        elif c in RESERVED:
            raise ValueError(f'reserved character {c!r} outside quotes')
        else:
            in_arg = True
            current.append(c)
            i += 1
    if in_arg:
        args.append(''.join(current))
    return args


def field_codes(args):
    out = []
    for arg in args:
        if arg in ('%f', '%F', '%u', '%U', '%i', '%c', '%k'):
            continue
        text, i = [], 0
        while i < len(arg):
            if arg[i] == '%':
                if arg[i + 1:i + 2] != '%':
                    raise ValueError(f'field code {arg[i:i + 2]!r} inside an argument')
                text.append('%')
                i += 2
                continue
            text.append(arg[i])
            i += 1
        out.append(''.join(text))
    return out


def main():
    exec_value = None
    in_group = False
    with open(sys.argv[1], encoding='utf-8') as entry:
        for line in entry:
            line = line.rstrip('\n')
            if line.startswith('['):
                in_group = line == '[Desktop Entry]'
            elif in_group and line.startswith('Exec='):
                exec_value = line[len('Exec='):]
    if exec_value is None:
        sys.exit('no Exec line')
    try:
        args = field_codes(split_exec(unescape_string(exec_value)))
    except ValueError as fault:
        sys.exit(f'Exec={exec_value}: {fault}')
    for arg in args:
        print(arg)


main()
