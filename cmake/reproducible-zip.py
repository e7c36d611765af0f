"""Zips one directory the same way every time: reproducible-zip.py ZIP DIR EPOCH.

The entries are DIR's files under DIR's own name, sorted by path, each dated
EPOCH (seconds since 1970, written as UTC: a zip date has no time zone) with
mode 0755 when the file is executable and 0644 otherwise, deflated at level
9, with no extra fields (no owner, no second time stamp). Directories get no
entries of their own.
"""
import os
import pathlib
import sys
import time
import zipfile


def main(argv):
    if len(argv) != 4:
        print("usage: reproducible-zip.py ZIP DIR EPOCH", file=sys.stderr)
        return 2
    out, top, epoch = pathlib.Path(argv[1]), pathlib.Path(argv[2]), int(argv[3])
    # A zip date starts in 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    files = sorted(p for p in top.rglob("*") if p.is_file())
    tmp = out.with_name(out.name + ".tmp")
    with zipfile.ZipFile(tmp, "w") as z:
        for path in files:
            name = f"{top.name}/{path.relative_to(top).as_posix()}"
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # Unix, so that the mode below is read
            mode = 0o755 if os.access(path, os.X_OK) else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
