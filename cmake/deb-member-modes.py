"""Gives every member of a .deb (an ar archive) the mode 0644:
deb-member-modes.py FILE...

CPack writes debian-binary, control.tar.* and data.tar.* to disk before it
puts them in the archive, so their modes in it follow the umask of whoever
packs; dpkg-deb writes 0644 whatever the umask. The mode is an octal text
field of each 60-byte member header, rewritten in place.
"""
import sys

MAGIC = b"!<arch>\n"
HEADER = 60


def fix(path):
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        if not data.startswith(MAGIC):
            raise SystemExit(f"{path}: not an ar archive")
        pos = len(MAGIC)
        while pos + HEADER <= len(data):
            header = data[pos:pos + HEADER]
            if header[58:60] != b"`\n":
                raise SystemExit(f"{path}: bad member header at byte {pos}")
            size = int(header[48:58].decode("ascii").strip())
            data[pos + 40:pos + 48] = b"100644".ljust(8)
            # Members start on even offsets.
            pos += HEADER + size + (size & 1)
        f.seek(0)
        f.write(data)


for name in sys.argv[1:]:
    fix(name)
