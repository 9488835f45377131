#!/usr/bin/env python3
"""Writes a master file whose every listing is in the reverse of the listing
order (each entry keeps its own nested listing right after it): the worst
order for a lookup that searches a level from its head.

Usage: reverse_master.py IN OUT
"""
import sys


def main():
    lines = open(sys.argv[1], "rb").read().split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    head = []
    i = 0
    while i < len(lines) and (i == 0 or b"==>" in lines[i]):
        head.append(lines[i])
        i += 1

    def listing(i):
        """Entries of one listing from line i, each with its nested block; gives (blocks, end marker, next i)."""
        blocks = []
        while i < len(lines) and not lines[i].upper().startswith(b"DIRECTORYEND"):
            block = [lines[i]]
            fields = lines[i].split()
            i += 1
            mode = int(fields[-1], 16)
            name = b" ".join(fields[:-4])
            if mode & 0x10 and name not in (b".", b"..") and i < len(lines) and nested_follows(i):
                inner, end, i = listing(i)
                for b in reversed(inner):
                    block.extend(b)
                block.append(end)
            blocks.append(block)
        end = lines[i] if i < len(lines) else b""
        return blocks, end, i + 1

    def nested_follows(i):
        return subtree

    subtree = head[0].startswith(b"!SUBTREE")
    blocks, end, _ = listing(i)
    out = head[:]
    for b in reversed(blocks):
        out.extend(b)
    out.append(end)
    open(sys.argv[2], "wb").write(b"\r\n".join(out) + b"\r\n")


if __name__ == "__main__":
    main()
