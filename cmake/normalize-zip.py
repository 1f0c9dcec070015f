#!/usr/bin/env python3
"""normalize-zip.py ZIP: writes ZIP again so that its bytes depend on its
contents only. The entries in sorted order, every time SOURCE_DATE_EPOCH
(the earliest a zip can hold, 1980, when it is unset or earlier), no extra
fields (so no UID, GID or Unix times), permissions 0755 for directories and
programs and 0644 for the rest, deflated at level 9."""
import os
import sys
import time
import zipfile


def main():
    path = sys.argv[1]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    # A zip stores local time without a zone; UTC is the one every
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


if __name__ == "__main__":
    main()
