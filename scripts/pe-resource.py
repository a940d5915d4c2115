#!/usr/bin/env python3
"""pe-resource.py <exe> <type number> <name number>: writes the bytes of that resource (its
first language) to standard output; fails when the executable has none."""
import struct
import sys


def resource(data, type_id, name_id):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not an executable")
    sections, opt_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    opt = pe + 24
    dirs = opt + (96 if struct.unpack_from("<H", data, opt)[0] == 0x10B else 112)
    rsrc = struct.unpack_from("<I", data, dirs + 2 * 8)[0]

    def offset(rva):
        for i in range(sections):
            vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, opt + opt_size + 40 * i + 8)
            if va <= rva < va + max(vsize, rawsize) and rva - va < rawsize:
                return rawptr + rva - va
        raise ValueError(f"address {rva:#x} is outside the file")

    def lookup(directory, wanted):
        """The entry of the directory with that number (any entry when None)."""
        named, ids = struct.unpack_from("<HH", data, offset(rsrc + directory) + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, offset(rsrc + directory) + 16 + 8 * i)
            if wanted is None or (not name & 0x80000000 and name == wanted):
                return target
        return None

    if rsrc == 0:
        return None
    level = 0
    for wanted in (type_id, name_id):
        target = lookup(level, wanted)
        if target is None or not target & 0x80000000:
            return None
        level = target & 0x7FFFFFFF
    leaf = lookup(level, None)
    if leaf is None or leaf & 0x80000000:
        return None
    rva, size = struct.unpack_from("<II", data, offset(rsrc + leaf))
    return data[offset(rva):offset(rva) + size]


def main():
    if len(sys.argv) != 4:
        print("usage: pe-resource.py <exe> <type number> <name number>", file=sys.stderr)
        return 2
    exe = sys.argv[1]
    try:
        with open(exe, "rb") as f:
            found = resource(f.read(), int(sys.argv[2]), int(sys.argv[3]))
    except (OSError, ValueError, struct.error) as e:
        print(f"pe-resource: {exe}: {e}", file=sys.stderr)
        return 1
    if found is None:
        print(f"pe-resource: {exe} has no resource {sys.argv[3]} of type {sys.argv[2]}", file=sys.stderr)
        return 1
    sys.stdout.buffer.write(found)
    return 0


if __name__ == "__main__":
    sys.exit(main())
