#!/usr/bin/env python3
"""pe-delay-imports.py <exe>: prints the DLLs that the executable loads on first use
(delay-loaded), one a line, and fails when one of their import slots is empty (a call
through it would jump to address 0).

GNU ld leaves the delay-import entry of the data directory empty, so the descriptors are
found through their symbols (__DELAY_IMPORT_DESCRIPTOR_<library>) in the executable's COFF
symbol table: run this before the executable is stripped. A filled data-directory entry is
read as well.
"""
import struct
import sys


class Image:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError("not an executable")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE header")
        coff = pe + 4
        (_, sections, _, self.symtab, self.nsyms, opt_size, _) = struct.unpack_from("<HHIIIHH", d, coff)
        opt = coff + 20
        magic = struct.unpack_from("<H", d, opt)[0]
        if magic == 0x10B:
            self.ptr = 4
            self.base = struct.unpack_from("<I", d, opt + 28)[0]
            dirs = opt + 96
        elif magic == 0x20B:
            self.ptr = 8
            self.base = struct.unpack_from("<Q", d, opt + 24)[0]
            dirs = opt + 112
        else:
            raise ValueError("unknown optional header")
        self.ndirs = struct.unpack_from("<I", d, dirs - 4)[0]
        self.dirs = dirs
        self.sections = []
        at = opt + opt_size
        for i in range(sections):
            vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", d, at + 40 * i + 8)
            self.sections.append((va, max(vsize, rawsize), rawptr, rawsize))

    def offset(self, rva):
        for va, size, rawptr, rawsize in self.sections:
            if va <= rva < va + size:
                if rva - va >= rawsize:
                    return None  # uninitialised data
                return rawptr + rva - va
        return None

    def read(self, rva, fmt):
        at = self.offset(rva)
        if at is None:
            raise ValueError(f"address {rva:#x} is outside the file")
        return struct.unpack_from(fmt, self.data, at)

    def text(self, rva):
        at = self.offset(rva)
        if at is None:
            raise ValueError(f"name at {rva:#x} is outside the file")
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def symbols(self):
        """(name, rva) of every symbol defined in a section."""
        if self.symtab == 0 or self.nsyms == 0:
            return
        strings = self.symtab + 18 * self.nsyms
        i = 0
        while i < self.nsyms:
            at = self.symtab + 18 * i
            raw, value, section, _, _, aux = struct.unpack_from("<8sIhHBB", self.data, at)
            if raw[:4] == b"\0\0\0\0":
                start = strings + struct.unpack_from("<I", raw, 4)[0]
                name = self.data[start:self.data.index(b"\0", start)]
            else:
                name = raw.rstrip(b"\0")
            if 0 < section <= len(self.sections):
                yield name.decode("ascii", "replace"), self.sections[section - 1][0] + value
            i += 1 + aux

    def descriptors(self):
        found = set()
        if self.ndirs > 13:
            rva, size = struct.unpack_from("<II", self.data, self.dirs + 8 * 13)
            while rva and size >= 32:
                if not any(self.read(rva, "<8I")):
                    break
                found.add(rva)
                rva += 32
                size -= 32
        for name, rva in self.symbols():
            if "DELAY_IMPORT_DESCRIPTOR_" in name:
                found.add(rva)
        return sorted(found)

    def to_rva(self, value, attrs):
        # Descriptors with attribute bit 0 hold RVAs, older ones virtual addresses.
        return value if attrs & 1 else value - self.base


def main():
    if len(sys.argv) != 2:
        print("usage: pe-delay-imports.py <exe>", file=sys.stderr)
        return 2
    exe = sys.argv[1]
    try:
        image = Image(exe)
        if image.nsyms == 0 and image.ndirs > 13 and struct.unpack_from(
                "<I", image.data, image.dirs + 8 * 13)[0] == 0:
            # Stripped: a linked delay-import descriptor can no longer be found.
            print(f"pe-delay-imports: {exe} has no symbol table", file=sys.stderr)
            return 1
        empty = []
        for desc in image.descriptors():
            attrs, name, _, iat, names = image.read(desc, "<8I")[:5]
            dll = image.text(image.to_rva(name, attrs))
            print(dll)
            fmt = "<I" if image.ptr == 4 else "<Q"
            iat, names = image.to_rva(iat, attrs), image.to_rva(names, attrs)
            k = 0
            while True:
                entry = image.read(names + k * image.ptr, fmt)[0]
                if entry == 0:
                    break
                if image.read(iat + k * image.ptr, fmt)[0] == 0:
                    flag = 1 << (8 * image.ptr - 1)
                    what = (f"ordinal {entry & 0xFFFF}" if entry & flag
                            else image.text(image.to_rva(entry, attrs) + 2))
                    empty.append(f"{dll}!{what}")
                k += 1
    except (ValueError, struct.error, IndexError, UnicodeDecodeError) as e:
        print(f"pe-delay-imports: {exe}: {e}", file=sys.stderr)
        return 1
    if empty:
        print(f"pe-delay-imports: {exe}: {len(empty)} empty import slot(s), e.g. "
              + ", ".join(empty[:5]), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
