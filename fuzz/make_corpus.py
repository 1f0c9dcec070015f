#!/usr/bin/env python3
"""Writes the seed corpus in fuzz/corpus/. Run it again after changing a case;
the files it writes are kept in the repository."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FAIL_AT_END = 0x10


def reader(chunks, data, fail_at_end=False):
    """A textfile_fuzz input: the read sizes (1..128) and the file's bytes."""
    control = len(chunks) | (FAIL_AT_END if fail_at_end else 0)
    return bytes([control] + [c - 1 for c in chunks]) + data


TEXTFILE = {
    "empty": reader([], b""),
    "only_lf": reader([], b"\n"),
    "only_26": reader([], b"\x1a"),
    "plain": reader([], b"x 1 y 2\nz\n"),
    "no_final_lf": reader([], b"a\nlast"),
    "crlf_split_at_128": reader([], b"a" * 127 + b"\r\nnext\r\n"),
    "crlf_split_by_chunks": reader([3, 1], b"ab\r\ncd\r\n\r\n"),
    "lone_cr_inside": reader([], b"a\rb\r\rc\n"),
    "lone_cr_after_last_lf": reader([], b"one\n\r"),
    "cr_at_end": reader([2], b"x\r\ny\r"),
    "26_at_line_start": reader([], b"one\n\x1atwo\n"),
    "26_inside_line": reader([], b"one\ntw\x1ao\nthree\n"),
    "26_after_cr": reader([], b"one\n\r\x1a"),
    "26_at_127": reader([], b"b" * 127 + b"\x1atail"),
    "26_at_128": reader([], b"c" * 128 + b"\x1atail"),
    "26_at_128_line_start": reader([], b"d" * 127 + b"\n\x1atail"),
    "26_in_a_short_read": reader([5, 128], b"ab\nc\x1adefgh\nij"),
    "long_line": reader([7, 128, 1], b"w" * 1000 + b"\r\n" + b"v" * 300),
    "long_line_no_end": reader([], b"q" * 700),
    "many_empty_lines": reader([1], b"\n" * 300),
    "mixed_line_ends": reader([64, 65], b"a\r\nb\nc\r\r\nd\n\re"),
    "every_byte": reader([], bytes(b for b in range(256) if b != 26) + b"\n"),
    "fail_at_end": reader([], b"a\nb", fail_at_end=True),
    "fail_at_end_after_lf": reader([10], b"a\n" * 80, fail_at_end=True),
    "fail_at_end_with_26": reader([], b"a\n\x1a", fail_at_end=True),
    "many_chunk_sizes": reader([1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 127, 128, 2, 1, 4],
                               b"1 a 1 2 b\r\n" * 40),
}

REARRANGE = {
    "empty": b"",
    "one_space": b" ",
    "spaces_only": b"     ",
    "one_word": b"word",
    "no_numbers": b"alpha beta gamma",
    "numbers_only": b"3 2 1",
    "simple": b"x 1 y 2",
    "repeat_of_first_number": b"1 a 1 2 b",
    "many_repeats": b"7 7 a 7 b 7 7 c 8 7",
    "repeat_first_word": b"a 5 a 5 a",
    "trailing_space": b"a 1 ",
    "two_trailing_spaces": b"a 1  ",
    "leading_spaces": b"   a 1",
    "runs_between_words": b"a   1    b  2",
    "not_numbers": b"-5 +3 3.14 0 007 1e3 \xb3\xb9",
    "tab_inside": b"1\t2 3 a\tb",
    "nul_inside": b"1\x002 3 \x00 4",
    "high_bytes": b"\xcf\xf0\xe8\xe2\xe5\xf2 12 \xec\xe8\xf0",
    "long_words": b"x" * 200 + b" 1 " + b"9" * 300 + b" y  ",
    "many_words": b" ".join(b"w%d %d" % (i, i % 7) for i in range(150)),
    "control_bytes": b"a\r1\n2\x1a b",
}


def write(target, cases):
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    for name, data in cases.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


write("textfile", TEXTFILE)
write("rearrange", REARRANGE)
