#!/usr/bin/env python3
"""Peer: the same rearrangement in python3 (see rearrange.awk for the rules)."""
import sys


def main():
    out = sys.stdout.buffer
    with open(sys.argv[1], "rb") as f:
        for line in f:
            if line.endswith(b"\n"):
                line = line[:-1]
            line = line.replace(b"\r", b"")
            words = []
            nums = []
            for w in line.split(b" "):
                if not w:
                    continue
                (nums if w.isdigit() else words).append(w)
            if line and (not line.strip(b" ") or line.endswith(b"  ")):
                nums.append(b"")
            words.extend(nums)
            if words:
                words.append(b"\r\n")
                out.write(b" ".join(words))
            else:
                out.write(b"\r\n")


main()
