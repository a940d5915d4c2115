#!/usr/bin/env python3
"""make_lang_zip.py <out.zip> <file>...: packs the language files into one archive.

Entries sit at the archive's root under their file names, deflated, unencrypted, with a
fixed time stamp so that the same files always give the same archive."""
import os
import sys
import zipfile


def main(argv):
    if len(argv) < 3:
        sys.exit("usage: make_lang_zip.py <out.zip> <file>...")
    out = argv[1]
    tmp = out + ".tmp"
    with zipfile.ZipFile(tmp, "w", compression=zipfile.ZIP_DEFLATED) as archive:
        for path in sorted(argv[2:], key=os.path.basename):
            info = zipfile.ZipInfo(os.path.basename(path), date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, "rb") as source:
                archive.writestr(info, source.read())
    os.replace(tmp, out)


if __name__ == "__main__":
    main(sys.argv)
