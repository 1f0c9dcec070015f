#!/usr/bin/env python3
"""normalize-package.py PACKAGE: writes a package that cpack has made so
that its bytes depend on its contents only, whoever made it under whatever
umask.

- NAME.zip is written again: the entries in sorted order, every time
  SOURCE_DATE_EPOCH (the earliest a zip can hold, 1980, when it is unset or
  earlier), no extra fields (so no UID, GID or Unix times), permissions
  0755 for directories and programs and 0644 for the rest, deflated at
  level 9.
- NAME.deb: the ar archive's member headers get mode 0644, as dpkg-deb
  writes them (cpack takes the modes of its own temporary files, so the
  umask). The members themselves are left as they are.
"""
import os
import sys
import time
import zipfile


def normalize_zip(path):
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    # A zip stores a local time without a zone; UTC is the one every
    # unpacker is then told the same.
    stamp = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
    with zipfile.ZipFile(path) as old:
        entries = [(info, old.read(info)) for info in old.infolist()]
    entries.sort(key=lambda e: e[0].filename)
    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w") as new:
        for info, data in entries:
            fresh = zipfile.ZipInfo(info.filename, date_time=stamp)
            fresh.create_system = 3  # Unix, so that the permissions below count
            mode = (info.external_attr >> 16) & 0o777
            executable = info.is_dir() or mode & 0o111 or info.filename.lower().endswith(".exe")
            kind = 0o040000 if info.is_dir() else 0o100000
            fresh.external_attr = (kind | (0o755 if executable else 0o644)) << 16
            if info.is_dir():
                fresh.external_attr |= 0x10  # the MS-DOS directory bit
                new.writestr(fresh, b"")
            else:
                fresh.compress_type = zipfile.ZIP_DEFLATED
                new.writestr(fresh, data, compresslevel=9)
    os.replace(tmp, path)


def normalize_deb(path):
    # ar: the magic line, then per member a 60-byte header (name 16, time
    # 12, uid 6, gid 6, mode 8, size 10, "`\n") and the data, padded to an
    # even length.
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        if data[:8] != b"!<arch>\n":
            raise SystemExit("%s: not an ar archive" % path)
        at = 8
        while at < len(data):
            header = data[at:at + 60]
            if len(header) < 60 or header[58:60] != b"`\n":
                raise SystemExit("%s: bad ar member header at %d" % (path, at))
            data[at + 40:at + 48] = b"100644  "
            size = int(header[48:58].decode("ascii"))
            at += 60 + size + (size & 1)
        f.seek(0)
        f.write(data)


def main():
    path = sys.argv[1]
    if path.endswith(".zip"):
        normalize_zip(path)
    elif path.endswith(".deb"):
        normalize_deb(path)


if __name__ == "__main__":
    main()
