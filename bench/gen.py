#!/usr/bin/env python3
"""Writes the benchmark inputs into a directory, from a fixed seed, so every
run measures the same bytes.

  mixed.txt   1.5 M lines, about 45 MB: words, numbers, mixed words, runs of
              spaces, some CR LF line ends, and a few lines of about 100 KB
  oneline.txt one line of about 50 MB of short words, with no line end
  empty.txt   a million empty lines
  numbers.txt 50 000 lines of long numbers (20 to 200 digits) among words
  onebyte.txt one line of 10 M one-byte words, "a a a ...": the most words a
              line of its size can hold
  longword.txt one word of 50 MB on a line of its own
"""
import os
import random
import sys

LETTERS = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\xe0\xe1\xe2\xe3\xe4\xe5"
DIGITS = b"0123456789"


def word(rng, lo, hi):
    n = rng.randint(lo, hi)
    return bytes(rng.choice(LETTERS) for _ in range(n))


def number(rng, lo, hi):
    n = rng.randint(lo, hi)
    return bytes(rng.choice(DIGITS) for _ in range(n))


def vocabulary(rng, make, count, lo, hi):
    return [make(rng, lo, hi) for _ in range(count)]


def mixed(path, rng):
    words = vocabulary(rng, word, 5000, 1, 9)
    numbers = vocabulary(rng, number, 3000, 1, 8)
    hybrids = [w + n for w, n in zip(words[:1000], numbers[:1000])]
    lines = 1500000
    long_every = lines // 20
    out = []
    size = 0
    with open(path, "wb") as f:
        for i in range(lines):
            if i % long_every == long_every // 2:
                # A long line: about 100 KB of words and numbers.
                parts = []
                n = 0
                while n < 100000:
                    w = rng.choice(words) if rng.random() < 0.6 else rng.choice(numbers)
                    parts.append(w)
                    n += len(w) + 1
                line = b" ".join(parts)
            else:
                k = rng.randint(1, 8)
                parts = []
                for _ in range(k):
                    r = rng.random()
                    if r < 0.55:
                        parts.append(rng.choice(words))
                    elif r < 0.92:
                        parts.append(rng.choice(numbers))
                    else:
                        parts.append(rng.choice(hybrids))
                sep = b"  " if rng.random() < 0.05 else b" "
                line = sep.join(parts)
                if rng.random() < 0.03:
                    line = b"  " + line + b"  "
            end = b"\r\n" if rng.random() < 0.2 else b"\n"
            out.append(line + end)
            size += len(line) + len(end)
            if len(out) >= 20000:
                f.write(b"".join(out))
                out = []
        f.write(b"".join(out))


def oneline(path, rng):
    words = vocabulary(rng, word, 4000, 1, 6)
    numbers = vocabulary(rng, number, 2000, 1, 5)
    target = 50 * 1000 * 1000
    chunk = []
    size = 0
    with open(path, "wb") as f:
        first = True
        while size < target:
            parts = []
            for _ in range(100000):
                parts.append(rng.choice(words) if rng.random() < 0.7 else rng.choice(numbers))
            block = b" ".join(parts)
            if not first:
                block = b" " + block
            first = False
            f.write(block)
            size += len(block)


def empty(path, rng):
    with open(path, "wb") as f:
        f.write(b"\n" * 1000000)


def numbers(path, rng):
    words = vocabulary(rng, word, 1000, 1, 9)
    pool = number(rng, 100000, 100000)
    with open(path, "wb") as f:
        out = []
        for i in range(50000):
            parts = []
            for _ in range(rng.randint(1, 4)):
                if rng.random() < 0.75:
                    at = rng.randrange(len(pool) - 200)
                    parts.append(pool[at : at + rng.randint(20, 200)])
                else:
                    parts.append(rng.choice(words))
            out.append(b" ".join(parts) + b"\n")
            if len(out) >= 10000:
                f.write(b"".join(out))
                out = []
        f.write(b"".join(out))


def onebyte(path, rng):
    with open(path, "wb") as f:
        f.write(b"a " * 10000000)


def longword(path, rng):
    with open(path, "wb") as f:
        f.write(bytes(rng.choice(LETTERS) for _ in range(1000)) * 50000 + b"\n")


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    for name, make, seed in (
        ("mixed.txt", mixed, 1),
        ("oneline.txt", oneline, 2),
        ("empty.txt", empty, 3),
        ("numbers.txt", numbers, 4),
        ("onebyte.txt", onebyte, 5),
        ("longword.txt", longword, 6),
    ):
        path = os.path.join(outdir, name)
        stamp = path + ".seed"
        want = "%s v1 seed %d\n" % (name, seed)
        if os.path.exists(path) and os.path.exists(stamp) and open(stamp).read() == want:
            continue
        make(path, random.Random(seed))
        with open(stamp, "w") as s:
            s.write(want)


if __name__ == "__main__":
    main()
