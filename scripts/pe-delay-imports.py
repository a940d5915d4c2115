#!/usr/bin/env python3
"""pe-delay-imports.py [--inputs <file>] <exe>
pe-delay-imports.py --self-test [--inputs <file>] <exe>

Prints the DLLs that the executable loads on first use (delay-loaded), one a line, and
fails when the code that loads them is not sound. Every field of each DLL's descriptor:
- attributes 1 (RVA-based, which __delayLoadHelper2 reads; no other bit);
- the DLL name: a NUL-terminated text inside its section that names the DLL whose
  delay-import library made the descriptor (with --inputs);
- the module handle, which the helper writes on first use and takes, when not 0, for the
  loaded DLL: a pointer-sized, aligned field in a writable section, starting as 0;
- the slot table (writable: the helper writes the functions' addresses there) and the
  name table: aligned, inside one section, ending with a 0 after the same count; every
  import name a NUL-terminated text;
- the bound table: none, or as many entries and a 0 (filled in when the time stamp is
  set: the helper takes it instead of looking the names up only when the stamp matches
  the loaded DLL's, so a stamp without a bound table claims a binding that is not there);
- the unload table: none, or a copy of the slots' first contents, relocated, that the
  helper writes back when the DLL is unloaded;
- none of these (and the descriptors, names and other DLLs' handles and tables) overlaps
  another: a handle over a slot, a name or another DLL's handle would be overwritten, or
  overwrite, when the DLL is first used.
For every slot of every such DLL:
- the slot holds an address in executable code (an empty slot jumps to address 0);
- that code is a delay-load stub that loads the address of this very slot and jumps to a
  tail that passes this DLL's descriptor and the slot to the delay-load helper
  (__delayLoadHelper2); the helper finds the function's name by the slot's place in the
  descriptor's table, so another slot or descriptor loads another function;
- the function's thunk (the named entry that direct calls reach) jumps through this slot,
  and the slot's symbol names the function that the import name table names;
- 32-bit: every absolute address involved has a base relocation: the slot, the immediates
  of the stub and the thunk, the tail's push, and every other place in executable code
  that holds the slot's address (the calls through it). The image is relocated
  (DYNAMIC_BASE), and a missing relocation leaves an address that points at the old place.
  64-bit code addresses slots and descriptors relative to itself; there only the slots,
  which hold absolute addresses, need relocations.
With --inputs (written by the build beside the executable: "object <file>" and
"delay-library <dll> <file>" lines), every function that the objects import from a
delay-import library has its slot here (and its thunk, when they call that).

--self-test checks the check: it must accept the executable and refuse broken copies of it
made in memory (relocations removed, a stub loading the wrong slot, a tail passing another
DLL's descriptor, an empty slot, a module handle over a slot or shared, a descriptor
naming another DLL, ...).

GNU ld leaves the delay-import entry of the data directory empty, so the descriptors are
found through their symbols (__DELAY_IMPORT_DESCRIPTOR_<library>) in the executable's COFF
symbol table: run this before the executable is stripped. A filled data-directory entry is
read as well, and its table must end with an all-zero descriptor (with the entry empty
there is no table: each tail passes its descriptor to the helper itself).
"""
import struct
import sys

IMAGE_SCN_MEM_EXECUTE = 0x20000000
IMAGE_SCN_MEM_WRITE = 0x80000000
DESCRIPTOR = 32  # bytes of a delay-load descriptor
RELOC_HIGHLOW, RELOC_DIR64 = 3, 10

# Code shapes of MinGW's delay-import libraries (dlltool): "imm" is an absolute 32-bit
# address, "rel" a displacement from the end of the instruction (or, where named, of the
# field's instruction); other tokens are literal bytes.
STUB = {4: "B8 imm", 8: "48 8D 05 rel"}  # mov $slot,%eax | lea slot(%rip),%rax
THUNK = {4: "FF 25 imm", 8: "FF 25 rel"}  # jmp *slot | jmp *slot(%rip)
TAIL = {
    # push ecx, edx, eax (the slot); push $descriptor; call helper; pop edx, ecx; jmp *eax
    4: "51 52 50 68 imm E8 rel 5A 59 FF E0",
    # save rcx..r9; rdx = rax (the slot); rcx = descriptor; call helper; restore; jmp *rax
    8: "48 83 EC 48 48 89 4C 24 40 48 89 54 24 38 4C 89 44 24 30 4C 89 4C 24 28 48 89 C2 "
       "48 8D 0D rel E8 rel 4C 8B 4C 24 28 4C 8B 44 24 30 48 8B 54 24 38 48 8B 4C 24 40 "
       "48 83 C4 48 FF E0",
}

SYMBOLS = {}  # the symbols of the last symbol table read


class Image:
    def __init__(self, data):
        self.data = bytes(data)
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
            flags = struct.unpack_from("<I", d, at + 40 * i + 36)[0]
            self.sections.append((va, max(vsize, rawsize), rawptr, rawsize, flags))
        self.relocs = self._relocations()
        # The self-test reads many copies that differ elsewhere: their symbols are read once.
        key = (tuple(sec[0] for sec in self.sections), self.symtab, self.nsyms, d[self.symtab:])
        if key not in SYMBOLS:
            names = {}  # symbol name -> addresses (RVAs)
            at = {}  # RVA -> symbol names
            name_offsets = {}  # symbol name -> where the name is stored in the file
            for name, rva, where in self._symbols():
                names.setdefault(name, []).append(rva)
                at.setdefault(rva, []).append(name)
                name_offsets.setdefault(name, where)
            SYMBOLS.clear()
            SYMBOLS[key] = names, at, name_offsets
        self.names, self.at, self.name_offsets = SYMBOLS[key]

    def directory(self, index):
        if self.ndirs <= index:
            return 0, 0
        return struct.unpack_from("<II", self.data, self.dirs + 8 * index)

    def offset(self, rva):
        for va, size, rawptr, rawsize, _ in self.sections:
            if va <= rva < va + size:
                if rva - va >= rawsize:
                    return None  # uninitialised data
                return rawptr + rva - va
        return None

    def executable(self, rva):
        return any(va <= rva < va + size and flags & IMAGE_SCN_MEM_EXECUTE
                   for va, size, _, _, flags in self.sections)

    def read(self, rva, fmt):
        at = self.offset(rva)
        if at is None or at + struct.calcsize(fmt) > len(self.data):
            raise ValueError(f"address {rva:#x} is outside the file")
        return struct.unpack_from(fmt, self.data, at)

    def pointer(self, rva):
        return self.read(rva, "<I" if self.ptr == 4 else "<Q")[0]

    def initial(self, rva):
        """The pointer at rva as the image is loaded: uninitialised data is 0."""
        return 0 if self.offset(rva) is None else self.pointer(rva)

    def section(self, rva, size=1):
        """The section that holds all of [rva, rva + size), or None."""
        for sec in self.sections:
            if sec[0] <= rva and rva + size <= sec[0] + sec[1]:
                return sec
        return None

    def zeros(self, rva, size):
        """Whether the size bytes at rva start as zeros (uninitialised data does)."""
        at = self.offset(rva)
        if at is None:
            return True
        va, _, rawptr, rawsize, _ = self.section(rva)
        end = min(at + size, rawptr + rawsize)
        return not any(self.data[at:end])

    def text(self, rva):
        """The NUL-terminated ASCII text at rva, which must end inside its section."""
        sec = self.section(rva)
        if sec is None:
            raise ValueError(f"at {rva:#x} is outside the image")
        at = self.offset(rva)
        if at is None:
            raise ValueError(f"at {rva:#x} is uninitialised data")
        end = self.data.find(b"\0", at, sec[2] + sec[3])
        if end == -1:
            raise ValueError(f"at {rva:#x} has no NUL before its section ends")
        try:
            return self.data[at:end].decode("ascii")
        except UnicodeDecodeError:
            raise ValueError(f"at {rva:#x} is no ASCII text") from None

    def _relocations(self):
        """RVA -> file offset of its entry, for the relocations of absolute addresses."""
        wanted = RELOC_HIGHLOW if self.ptr == 4 else RELOC_DIR64
        found = {}
        rva, size = self.directory(5)
        at = self.offset(rva) if rva else None
        end = (at or 0) + size
        while at is not None and at + 8 <= end:
            page, block = struct.unpack_from("<II", self.data, at)
            if block < 8:
                break
            for i in range((block - 8) // 2):
                entry = struct.unpack_from("<H", self.data, at + 8 + 2 * i)[0]
                if entry >> 12 == wanted:
                    found[page + (entry & 0xFFF)] = at + 8 + 2 * i
            at += block
        return found

    def _symbols(self):
        """(name, rva, file offset of the name) of every symbol defined in a section."""
        if self.symtab == 0 or self.nsyms == 0:
            return
        strings = self.symtab + 18 * self.nsyms
        i = 0
        while i < self.nsyms:
            at = self.symtab + 18 * i
            raw, value, section, _, _, aux = struct.unpack_from("<8sIhHBB", self.data, at)
            if raw[:4] == b"\0\0\0\0":
                where = strings + struct.unpack_from("<I", raw, 4)[0]
                name = self.data[where:self.data.index(b"\0", where)]
            else:
                where, name = at, raw.rstrip(b"\0")
            if 0 < section <= len(self.sections):
                yield name.decode("ascii", "replace"), self.sections[section - 1][0] + value, where
            i += 1 + aux

    def descriptors(self):
        """The delay-load descriptors, by their symbols and the data directory's table, and
        where that table's terminating all-zero descriptor lies (None: no table), and what
        is wrong with the table."""
        found = set()
        for name, rvas in self.names.items():
            if "DELAY_IMPORT_DESCRIPTOR_" in name:
                found.update(rvas)
        rva, size = self.directory(13)
        terminator = problem = None
        at = rva
        while (rva or size) and terminator is None:
            if at + DESCRIPTOR > rva + size:
                problem = (f"the delay-import directory ({size} bytes at {rva:#x}) ends "
                           "without an all-zero descriptor")
                break
            if self.offset(at) is None or self.section(at, DESCRIPTOR) is None:
                problem = f"the delay-import directory's entry at {at:#x} is outside the image"
                break
            if any(self.read(at, "<8I")):
                found.add(at)
            else:
                terminator = at
            at += DESCRIPTOR
        return sorted(found), terminator, problem

    def match(self, rva, pattern):
        """Decodes the code at rva by pattern: a list of (field RVA, value) for its imm
        (absolute address, as an RVA) and rel (target RVA) fields, the RVA after it; or
        None when the bytes differ."""
        fields = []
        at = rva
        for token in pattern.split():
            if token in ("imm", "rel"):
                try:
                    value = self.read(at, "<I" if token == "imm" else "<i")[0]
                except ValueError:
                    return None
                # A displacement counts from the end of its instruction, which in these
                # shapes ends with the field.
                fields.append((at, value - self.base if token == "imm" else at + 4 + value))
                at += 4
            else:
                try:
                    if self.read(at, "<B")[0] != int(token, 16):
                        return None
                except ValueError:
                    return None
                at += 1
        return fields, at

    def jump(self, rva):
        """Target of the jmp rel32/rel8 at rva, or None."""
        try:
            op = self.read(rva, "<B")[0]
            if op == 0xE9:
                return rva + 5 + self.read(rva + 1, "<i")[0]
            if op == 0xEB:
                return rva + 2 + self.read(rva + 1, "<b")[0]
        except ValueError:
            pass
        return None


def function_name(symbol, ptr):
    """The import name that a slot symbol (__imp__Name@8, __imp_Name) stands for."""
    name = symbol[len("__imp_"):]
    if ptr == 4:
        name = name[1:] if name.startswith("_") else name
        head, at, tail = name.rpartition("@")
        if at and tail.isdigit():
            name = head
    return name


class Slot:
    def __init__(self, dll, rva, name):
        self.dll, self.rva, self.name = dll, rva, name
        self.desc = None
        self.stub = None  # RVA of the code the slot points at
        self.stub_field = None  # where the stub names the slot
        self.tail = None
        self.thunk = None
        self.fields = []  # the absolute addresses above (32-bit: each needs a relocation)
        self.references = []  # other places in code holding the slot's address


class Report:
    def __init__(self):
        self.dlls = []
        self.descriptors = []
        self.slots = []
        self.problems = []
        self.called = set()
        self.tails = {}  # tail RVA -> (push field RVA, call field RVA)

    def fail(self, text):
        self.problems.append(text)


def read_archive_symbols(path):
    """(defined, undefined) external symbol names of a COFF object, or of every object of
    an archive."""
    with open(path, "rb") as f:
        data = f.read()
    defined, undefined = set(), set()
    members = []
    if data.startswith(b"!<arch>\n"):
        at = 8
        while at + 60 <= len(data):
            name = data[at:at + 16].rstrip()
            size = int(data[at + 48:at + 58].decode().strip())
            if name not in (b"/", b"//", b"/SYM64/"):
                members.append(data[at + 60:at + 60 + size])
            at += 60 + size + (size & 1)
    else:
        members.append(data)
    for obj in members:
        if len(obj) < 20:
            continue
        machine, _, _, symtab, nsyms = struct.unpack_from("<HHIII", obj, 0)
        if machine not in (0x14C, 0x8664) or symtab == 0:
            continue  # not a COFF object (e.g. a short import entry)
        strings = symtab + 18 * nsyms
        i = 0
        while i < nsyms:
            raw, value, section, _, storage, aux = struct.unpack_from("<8sIhHBB", obj, symtab + 18 * i)
            if raw[:4] == b"\0\0\0\0":
                start = strings + struct.unpack_from("<I", raw, 4)[0]
                name = obj[start:obj.index(b"\0", start)]
            else:
                name = raw.rstrip(b"\0")
            if storage == 2:  # external
                if section > 0:
                    defined.add(name.decode("ascii", "replace"))
                elif section == 0 and value == 0:
                    undefined.add(name.decode("ascii", "replace"))
            i += 1 + aux
    return defined, undefined


def read_inputs(path):
    """Symbols that the objects leave to others, and {symbol: dll} of the delay-import
    libraries."""
    undefined, delayed = set(), {}
    with open(path) as f:
        for line in f:
            kind, _, rest = line.strip().partition(" ")
            if kind == "object":
                undefined |= read_archive_symbols(rest)[1]
            elif kind == "delay-library":
                dll, _, lib = rest.partition(" ")
                for name in read_archive_symbols(lib)[0]:
                    delayed[name] = dll.lower()
            elif kind:
                raise ValueError(f"{path}: unknown line {line.strip()!r}")
    return undefined, delayed


class Descriptor:
    """One delay-load descriptor (IMAGE_DELAYLOAD_DESCRIPTOR) as the helper reads it."""
    FIELDS = ("attrs", "name", "handle", "iat", "int", "bound", "unload", "stamp")

    def __init__(self, image, rva, library):
        self.rva = rva
        for field, value in zip(self.FIELDS, image.read(rva, "<8I")):
            setattr(self, field, value)
        self.library = library  # the DLL whose delay-import library made it, when known
        self.dll = library or f"the descriptor at {rva:#x}"
        self.functions = []  # what each slot imports: a name or "ordinal <n>"


def check_descriptors(image, report, delayed):
    """Checks every field of every delay-load descriptor (see the top of this file) and
    returns those whose slots can be read."""
    ptr = image.ptr
    rvas, terminator, problem = image.descriptors()
    if problem:
        report.fail(problem)
    regions = []  # (start, end, what) that must not overlap
    if terminator is not None:
        regions.append((terminator, terminator + DESCRIPTOR, "the directory's terminator"))
    usable = []
    for rva in rvas:
        library = None
        if delayed is not None:
            library = next((delayed[n] for n in image.at.get(rva, []) if n in delayed), None)
        desc = Descriptor(image, rva, library)
        regions.append((rva, rva + DESCRIPTOR, f"the descriptor of {desc.dll}"))
        if desc.attrs != 1:
            report.fail(f"{desc.dll}: the descriptor's attributes are {desc.attrs:#x}, not 1 "
                        "(RVA-based, no other bit)")
            continue
        try:
            name = image.text(desc.name)
        except ValueError as e:
            report.fail(f"{desc.dll}: the descriptor's DLL name {e}")
            continue
        regions.append((desc.name, desc.name + len(name) + 1, f"the name of {name}"))
        if library is not None and name.lower() != library:
            report.fail(f"{desc.dll}: the descriptor names {name}")
        desc.dll = name
        check_handle(image, report, desc, regions)
        count = check_table(image, report, desc, desc.int, "name table", None, regions)
        if count is None:
            continue
        if check_table(image, report, desc, desc.iat, "slot table", count, regions,
                       writable=True) is None:
            continue
        for k in range(count):
            entry = image.pointer(desc.int + k * ptr)
            if entry >> (8 * ptr - 1):
                desc.functions.append(f"ordinal {entry & 0xFFFF}")
                continue
            try:
                function = image.text(entry + 2)
            except ValueError as e:
                report.fail(f"{desc.dll}: the name of slot {k} {e}")
                function = f"slot {k}"
            regions.append((entry, entry + 3 + len(function), f"the name of {desc.dll}!{function}"))
            desc.functions.append(function)
        # Bound table: used only when the time stamp matches the loaded DLL's, so a stamp
        # needs one; unbound (stamp 0) its entries are not read.
        if desc.bound and check_table(image, report, desc, desc.bound, "bound table", count,
                                      regions) is not None and desc.stamp:
            if not all(image.initial(desc.bound + k * ptr) for k in range(count)):
                report.fail(f"{desc.dll}: the descriptor is bound, but its bound table has empty entries")
        if desc.stamp and not desc.bound:
            report.fail(f"{desc.dll}: the descriptor's time stamp {desc.stamp:#x} says bound, "
                        "but it has no bound table")
        # Unload table: the slots' first contents, written back when the DLL is unloaded.
        if desc.unload and check_table(image, report, desc, desc.unload, "unload table", count,
                                       regions) is not None:
            for k in range(count):
                entry = desc.unload + k * ptr
                if image.initial(entry) != image.initial(desc.iat + k * ptr):
                    report.fail(f"{desc.dll}: the unload table's entry {k} differs from its slot")
                    break
                if entry not in image.relocs:
                    report.fail(f"{desc.dll}: the unload table's entry at {entry:#x} has no base relocation")
                    break
        usable.append(desc)
    regions.sort()
    reach = (0, 0, None)  # the region that reaches furthest so far
    for start, end, what in regions:
        if start < reach[1]:
            report.fail(f"{reach[2]} ({reach[0]:#x}-{reach[1]:#x}) overlaps {what} (at {start:#x})")
        if end > reach[1]:
            reach = (start, end, what)
    return usable


def check_handle(image, report, desc, regions):
    ptr, handle = image.ptr, desc.handle
    where = f"{desc.dll}: the module handle at {handle:#x}"
    sec = image.section(handle, ptr)
    if sec is None:
        report.fail(f"{where} is outside the image")
        return
    regions.append((handle, handle + ptr, f"the module handle of {desc.dll}"))
    if handle % ptr:
        report.fail(f"{where} is not aligned to {ptr} bytes")
    if not sec[4] & IMAGE_SCN_MEM_WRITE:
        report.fail(f"{where} is in a section that is not writable")
    if not image.zeros(handle, ptr):
        report.fail(f"{where} does not start as 0 (the helper would take it for the loaded DLL)")


def check_table(image, report, desc, rva, what, count, regions, writable=False):
    """Checks a pointer table of the descriptor (count entries and a 0; None: as many as
    come before the first 0) and returns its count, or None when it is unusable."""
    ptr = image.ptr
    where = f"{desc.dll}: the {what} at {rva:#x}"
    sec = image.section(rva, ptr)
    if sec is None:
        report.fail(f"{where} is outside the image")
        return None
    if rva % ptr:
        report.fail(f"{where} is not aligned to {ptr} bytes")
        return None
    if writable and not sec[4] & IMAGE_SCN_MEM_WRITE:
        report.fail(f"{where} is in a section that is not writable")
    end = sec[0] + sec[1]

    def entry(k):
        return image.initial(rva + k * ptr)

    n = 0
    while count is None or n < count:
        if rva + (n + 1) * ptr > end:
            report.fail(f"{where} runs past its section without a 0 entry")
            return None
        if entry(n) == 0:
            break
        n += 1
    if count is not None:
        if rva + (count + 1) * ptr > end or entry(count) != 0:
            report.fail(f"{where} does not end with a 0 after {count} entries, as the name table does")
            return None
        n = count
    regions.append((rva, rva + (n + 1) * ptr, f"the {what} of {desc.dll}"))
    return n


def check(image, inputs=None):
    report = Report()
    ptr = image.ptr
    helpers = [rva for name, rvas in image.names.items()
               if name.lstrip("_").startswith("delayLoadHelper2") for rva in rvas]
    if not helpers:
        report.fail("no delay-load helper (__delayLoadHelper2) among the symbols")
    descriptors = {}
    report.descriptors = check_descriptors(image, report, inputs[1] if inputs else None)
    for desc in report.descriptors:
        descriptors[desc.rva] = desc.dll
        report.dlls.append(desc.dll)
        for k, what in enumerate(desc.functions):
            slot = Slot(desc.dll, desc.iat + k * ptr, what)
            slot.desc = desc.rva
            report.slots.append(slot)
    by_rva = {slot.rva: slot for slot in report.slots}

    def label(rva):
        slot = by_rva.get(rva)
        return f"{slot.dll}!{slot.name}" if slot else f"{rva:#x}"

    def need_relocation(slot, field, what):
        slot.fields.append(field)
        if ptr == 4 and field not in image.relocs:
            report.fail(f"{slot.dll}!{slot.name}: {what} at {field:#x} has no base relocation")

    for slot in report.slots:
        where = f"{slot.dll}!{slot.name}"
        value = image.pointer(slot.rva)
        if value == 0:
            report.fail(f"{where}: empty slot")
            continue
        slot.fields.append(slot.rva)
        if slot.rva not in image.relocs:
            report.fail(f"{where}: the slot at {slot.rva:#x} has no base relocation")
        stub = value - image.base
        if not image.executable(stub):
            report.fail(f"{where}: the slot points outside executable code ({value:#x})")
            continue
        slot.stub = stub
        decoded = image.match(stub, STUB[ptr])
        tail = image.jump(decoded[1]) if decoded else None
        if tail is None:
            report.fail(f"{where}: the slot's code at {stub:#x} is no delay-load stub")
            continue
        (field, loaded), = decoded[0]
        slot.stub_field = field
        if loaded != slot.rva:
            report.fail(f"{where}: its stub loads the slot of {label(loaded)}")
        need_relocation(slot, field, "the stub's immediate")
        shape = image.match(tail, TAIL[ptr])
        if shape is None:
            report.fail(f"{where}: its stub jumps to {tail:#x}, which is no delay-load tail")
            continue
        (push, passed), (call, target) = shape[0]
        slot.tail = tail
        report.tails[tail] = (push, call)
        if passed != slot.desc:
            report.fail(f"{where}: the tail at {tail:#x} passes the descriptor of "
                        f"{descriptors.get(passed, f'{passed:#x}')}")
        need_relocation(slot, push, "the tail's push")
        if helpers and target not in helpers:
            report.fail(f"{where}: the tail at {tail:#x} calls {target:#x}, not the delay-load helper")

        # The slot's symbol and the thunk named after it.
        symbols = [s for s in image.at.get(slot.rva, []) if s.startswith("__imp_")]
        if not entry_is_ordinal(slot.name):
            for symbol in symbols:
                if function_name(symbol, ptr) != slot.name:
                    report.fail(f"{where}: the slot's symbol {symbol} names another function")
        for symbol in symbols:
            for thunk in image.names.get(symbol[len("__imp_"):], []):
                decoded = image.match(thunk, THUNK[ptr]) if image.executable(thunk) else None
                if decoded is None:
                    report.fail(f"{where}: {symbol[len('__imp_'):]} at {thunk:#x} is no thunk")
                    continue
                (field, through), = decoded[0]
                slot.thunk = thunk
                if through != slot.rva:
                    report.fail(f"{where}: its thunk jumps through the slot of {label(through)}")
                need_relocation(slot, field, "the thunk's immediate")

    if ptr == 4:
        find_references(image, report, by_rva)
    if inputs is not None:
        check_calls(image, report, by_rva, *inputs)
    return report


def entry_is_ordinal(name):
    return name.startswith("ordinal ")


# Opcodes whose ModRM byte can name an absolute 32-bit address (mod 00, r/m 101):
# mov, lea, call/jmp/push through memory, the arithmetic and compare forms, test.
ABSOLUTE_MODRM_OPCODES = {0x01, 0x03, 0x09, 0x0B, 0x21, 0x23, 0x29, 0x2B, 0x31, 0x33,
                          0x39, 0x3B, 0x81, 0x83, 0x85, 0x89, 0x8B, 0x8D, 0xC7, 0xFF}
# Opcodes followed directly by an absolute address or a 32-bit immediate: mov to and from
# a fixed address (A0-A3), push imm32, mov r32 imm32.
ABSOLUTE_OPCODES = {0xA0, 0xA1, 0xA2, 0xA3, 0x68} | set(range(0xB8, 0xC0))


def absolute_operand(code, at):
    """Whether the four bytes at code[at] can be an instruction's absolute address or
    32-bit immediate: behind an opcode of ABSOLUTE_OPCODES, behind an opcode and ModRM
    byte that name a fixed address, or as the immediate of a mov to the stack
    (c7 04 24, c7 44 24 d8)."""
    if at >= 1 and code[at - 1] in ABSOLUTE_OPCODES:
        return True
    if at >= 2 and code[at - 1] & 0xC7 == 0x05 and code[at - 2] in ABSOLUTE_MODRM_OPCODES:
        return True
    if at >= 3 and code[at - 3:at] == b"\xC7\x04\x24":
        return True
    return at >= 4 and code[at - 4:at - 1] == b"\xC7\x44\x24"


def find_references(image, report, by_rva):
    """Every place in executable code that holds a slot's address must be relocated."""
    wanted = {slot.rva + image.base: slot for slot in report.slots}
    known = {field for slot in report.slots for field in slot.fields}
    highs = {va >> 16 for va in wanted}
    for va, size, rawptr, rawsize, flags in image.sections:
        if not flags & IMAGE_SCN_MEM_EXECUTE:
            continue
        code = image.data[rawptr:rawptr + min(size, rawsize)]
        for high in highs:
            pattern = struct.pack("<H", high)
            at = code.find(pattern, 2)
            while at != -1:
                value = struct.unpack_from("<I", code, at - 2)[0]
                slot = wanted.get(value)
                rva = va + at - 2
                # Four bytes of other instructions can spell a slot's address by chance:
                # only a relocated place or an absolute operand counts as a reference.
                if slot is not None and rva not in known and (
                        rva in image.relocs or absolute_operand(code, at - 2)):
                    slot.references.append(rva)
                    if rva not in image.relocs:
                        report.fail(f"{slot.dll}!{slot.name}: the slot's address at {rva:#x} "
                                    "has no base relocation")
                at = code.find(pattern, at + 1)


def check_calls(image, report, by_rva, undefined, delayed):
    for symbol in sorted(undefined):
        dll = delayed.get(symbol)
        if dll is None:
            continue
        slot_symbol = symbol if symbol.startswith("__imp_") else "__imp_" + symbol
        name = function_name(slot_symbol, image.ptr)
        report.called.add((dll, name))
        slots = [by_rva[rva] for rva in image.names.get(slot_symbol, []) if rva in by_rva]
        if not any(slot.dll.lower() == dll for slot in slots):
            report.fail(f"{dll}!{name}: the objects call it, but it has no slot")
        elif not symbol.startswith("__imp_") and not any(slot.thunk is not None for slot in slots):
            report.fail(f"{dll}!{name}: the objects call its thunk, which is missing")


# --- Self-test: broken copies of the executable must fail --------------------------------

def self_test(data, inputs):
    image = Image(data)
    real = check(image, inputs)
    failures = 0

    def outcome(ok, what):
        nonlocal failures
        print(("ok   " if ok else "FAIL ") + what)
        failures += 0 if ok else 1

    outcome(not real.problems, "the executable itself passes"
            + ("" if not real.problems else f" ({real.problems[:3]})"))
    if real.problems or not real.slots:
        return 1
    ptr = image.ptr
    offset = image.offset

    def dll_slots(name):
        return [s for s in real.slots if s.dll.lower() == name and s.stub is not None]

    shell = dll_slots("shell32.dll") or [s for s in real.slots if s.stub is not None]
    victim = shell[0]
    other_desc = next(s.desc for s in real.slots if s.desc != victim.desc)
    tail_push, tail_call = real.tails[victim.tail]

    def drop_relocations(copy, fields):
        for field in fields:
            if field in image.relocs:
                struct.pack_into("<H", copy, image.relocs[field], 0)

    def put_address(copy, field, target_rva):
        # An absolute address (32-bit) or a displacement from the end of the field.
        if ptr == 4:
            struct.pack_into("<I", copy, offset(field), target_rva + image.base)
        else:
            struct.pack_into("<i", copy, offset(field), target_rva - (field + 4))

    stub_field = victim.stub_field
    called = sorted(real.called)
    cases = [
        (f"{victim.dll}'s relocations removed",
         lambda c: drop_relocations(c, [f for s in real.slots if s.dll == victim.dll
                                        for f in s.fields + s.references] + [tail_push]),
         "no base relocation"),
        ("one slot's relocation removed", lambda c: drop_relocations(c, [victim.rva]),
         "the slot at"),
        ("a stub loading the neighbouring slot",
         lambda c: put_address(c, stub_field, shell[1].rva), "its stub loads the slot of"),
        ("a tail passing another DLL's descriptor",
         lambda c: put_address(c, tail_push, other_desc), "passes the descriptor of"),
        ("a slot emptied",
         lambda c: c.__setitem__(slice(offset(victim.rva), offset(victim.rva) + ptr), bytes(ptr)),
         "empty slot"),
        ("a slot pointing at data",
         lambda c: struct.pack_into("<I" if ptr == 4 else "<Q", c, offset(victim.rva),
                                    victim.rva + image.base),
         "outside executable code"),
        ("a slot pointing at another DLL's stub",
         lambda c: struct.pack_into("<I" if ptr == 4 else "<Q", c, offset(victim.rva),
                                    next(s.stub for s in real.slots if s.dll != victim.dll) + image.base),
         "its stub loads the slot of"),
        ("a tail calling another function than the helper",
         lambda c: struct.pack_into("<i", c, offset(tail_call),
                                    struct.unpack_from("<i", image.data, offset(tail_call))[0] + 16),
         "not the delay-load helper"),
    ]
    if victim.thunk is not None:
        thunk_field = victim.thunk + 2
        cases.append(("a thunk jumping through the neighbouring slot",
                      lambda c: put_address(c, thunk_field, shell[1].rva),
                      "its thunk jumps through the slot of"))
    if ptr == 4:
        cases += [
            ("one stub's immediate without relocation",
             lambda c: drop_relocations(c, [stub_field]), "the stub's immediate"),
            ("the tail's push without relocation",
             lambda c: drop_relocations(c, [tail_push]), "the tail's push"),
        ]
        referenced = next((s for s in real.slots if s.references), None)
        if referenced is not None:
            cases.append(("a call through a slot without relocation",
                          lambda c: drop_relocations(c, referenced.references[:1]),
                          "the slot's address at"))
    if called:
        dll, name = called[0]
        symbol = next(s for s in image.names
                      if s.startswith("__imp_") and function_name(s, ptr) == name)
        at = image.name_offsets[symbol] + len("__imp_")
        cases.append(("a function the objects call without its slot",
                      lambda c: c.__setitem__(at, ord("?")), "has no slot"))
    cases += descriptor_cases(image, real)
    accepted = []
    for what, mutate, expected in cases:
        copy = bytearray(image.data)
        mutate(copy)
        try:
            problems = check(Image(copy), inputs).problems
        except (ValueError, struct.error, IndexError, UnicodeDecodeError) as e:
            problems = [str(e)]
        if expected is None:
            accepted.append((what, problems))
            continue
        expected = (expected,) if isinstance(expected, str) else expected
        hit = [p for p in problems if all(e in p for e in expected)]
        outcome(bool(hit), f"refused: {what}" + (f" ({hit[0]})" if hit else f" ({problems[:2]})"))
    for what, problems in accepted:
        outcome(not problems, f"accepted: {what}" + (f" ({problems[:2]})" if problems else ""))
    if ptr == 4:
        # A call whose displacement happens to spell a slot's address holds no address.
        text_va, _, text_raw, text_size, _ = next(sec for sec in image.sections
                                                   if sec[4] & IMAGE_SCN_MEM_EXECUTE)
        call = image.data.index(b"\xE8", text_raw, text_raw + text_size) + 1
        copy = bytearray(image.data)
        struct.pack_into("<I", copy, call, victim.rva + image.base)
        problems = check(Image(copy), inputs).problems
        outcome(not problems, "accepted: a call's displacement that spells a slot's address"
                + (f" ({problems[:2]})" if problems else ""))
    return 1 if failures else 0


def descriptor_cases(image, real):
    """Broken copies of the descriptors (what, mutate, expected text; None: accepted)."""
    ptr, offset = image.ptr, image.offset
    first, other = real.descriptors[0], real.descriptors[1]
    cases = []

    def field(desc, name, value):
        index = Descriptor.FIELDS.index(name)
        return lambda c: struct.pack_into("<I", c, offset(desc.rva + 4 * index), value)

    def free_zeros(size):
        """An aligned run of zeros in read-only data, where no descriptor points."""
        for va, _, rawptr, rawsize, flags in image.sections:
            if flags & (IMAGE_SCN_MEM_WRITE | IMAGE_SCN_MEM_EXECUTE) or not rawsize:
                continue
            at = image.data.find(bytes(size + 2 * ptr), rawptr, rawptr + rawsize)
            if at != -1:
                return va + (at - rawptr + 2 * ptr - 1) // ptr * ptr
        return None

    def writable_nonzero():
        """An aligned, nonzero field of writable data far from the module handles."""
        handles = [d.handle for d in real.descriptors]
        for va, _, rawptr, rawsize, flags in image.sections:
            if not flags & IMAGE_SCN_MEM_WRITE or flags & IMAGE_SCN_MEM_EXECUTE:
                continue
            for at in range(0, rawsize - ptr + 1, ptr):
                if any(image.data[rawptr + at:rawptr + at + ptr]) and \
                        all(abs(va + at - h) > 64 for h in handles):
                    return va + at
        return None

    outside = 0x7FFFFFF0
    handle = f"module handle of {first.dll}"
    cases += [
        (f"{first.dll}'s module handle over its own slot 0",
         field(first, "handle", first.iat), (handle, f"slot table of {first.dll}")),
        (f"{first.dll}'s module handle shared with {other.dll}",
         field(first, "handle", other.handle), (handle, f"module handle of {other.dll}")),
        ("a module handle outside the image", field(first, "handle", outside), "outside the image"),
        ("a module handle not aligned", field(first, "handle", first.handle + 1), "not aligned"),
        ("attributes 0 (addresses, not RVAs)", field(first, "attrs", 0), "attributes are 0x0,"),
        ("attributes with another bit", field(first, "attrs", 0x80000001), "attributes are 0x80000001"),
        (f"{first.dll}'s descriptor naming {other.dll}", field(first, "name", other.name),
         f"the descriptor names {other.dll}"),
        ("a DLL name outside the image", field(first, "name", outside), "outside the image"),
        (f"{first.dll}'s name table shared with {other.dll}", field(first, "int", other.int),
         ("name table of", "overlaps")),
        ("an unload table that is no copy of the slots", field(first, "unload", first.int),
         ("unload table", "differs from its slot")),
        ("a time stamp without a bound table", field(first, "stamp", 0x5F000000),
         "has no bound table"),
    ]
    # A bound table with more entries than the slot table: another, longer name table.
    by_count = sorted(real.descriptors, key=lambda d: len(d.functions))
    short, long = by_count[0], by_count[-1]
    if len(short.functions) < len(long.functions):
        cases.append((f"{short.dll}'s bound table longer than its slot table",
                      field(short, "bound", long.int), ("bound table", "does not end with a 0")))
    readonly = free_zeros(ptr)
    if readonly is not None:
        cases.append(("a module handle in read-only data", field(first, "handle", readonly),
                      "not writable"))
    nonzero = writable_nonzero()
    if nonzero is not None:
        cases.append(("a module handle that does not start as 0", field(first, "handle", nonzero),
                      "does not start as 0"))
    # Names that run to their section's end: its last byte, made nonzero.
    va, _, rawptr, rawsize, _ = image.section(first.name)

    def unterminated(c):
        c[rawptr + rawsize - 1] = ord("x")
        field(first, "name", va + rawsize - 1)(c)

    def unterminated_function(c):
        c[rawptr + rawsize - 1] = ord("x")
        struct.pack_into("<I", c, offset(first.int), va + rawsize - 3)

    cases += [("a DLL name without its NUL", unterminated, "no NUL before its section ends"),
              ("a function's name without its NUL", unterminated_function,
               "name of slot 0 at")]
    zeros = free_zeros((len(first.functions) + 1) * ptr)
    if zeros is not None:
        cases += [
            ("a slot table in read-only data", field(first, "iat", zeros),
             ("slot table", "not writable")),
            ("an unbound descriptor with a bound table of zeros",
             field(first, "bound", zeros), None),
            ("a bound descriptor whose bound table is empty",
             lambda c: [f(c) for f in (field(first, "bound", zeros), field(first, "stamp", 1))],
             "bound table has empty entries"),
        ]
    # The data directory's table: the descriptors that follow the first, then a terminator.
    run = first.rva
    while run + DESCRIPTOR in {d.rva for d in real.descriptors}:
        run += DESCRIPTOR
    end = run + DESCRIPTOR
    entry = image.dirs + 8 * 13

    def directory(c):
        struct.pack_into("<II", c, entry, first.rva, end + DESCRIPTOR - first.rva)

    if image.ndirs > 13:
        if any(image.read(end, "<8I")):
            cases.append(("a directory table without its terminator", directory,
                          "without an all-zero descriptor"))
        cases.append(("a directory table ending with its terminator",
                      lambda c: [directory(c), c.__setitem__(slice(offset(end), offset(end) + DESCRIPTOR),
                                                             bytes(DESCRIPTOR))], None))
    return cases


def main():
    args = sys.argv[1:]
    selftest = "--self-test" in args
    args = [a for a in args if a != "--self-test"]
    inputs_file = None
    if len(args) >= 2 and args[0] == "--inputs":
        inputs_file, args = args[1], args[2:]
    if len(args) != 1:
        print("usage: pe-delay-imports.py [--self-test] [--inputs <file>] <exe>", file=sys.stderr)
        return 2
    exe = args[0]
    try:
        with open(exe, "rb") as f:
            data = f.read()
        image = Image(data)
        if image.nsyms == 0 and image.directory(13)[0] == 0:
            # Stripped: a linked delay-import descriptor can no longer be found.
            print(f"pe-delay-imports: {exe} has no symbol table", file=sys.stderr)
            return 1
        inputs = read_inputs(inputs_file) if inputs_file else None
        if selftest:
            return self_test(data, inputs)
        report = check(image, inputs)
    except (OSError, ValueError, struct.error, IndexError, UnicodeDecodeError) as e:
        print(f"pe-delay-imports: {exe}: {e}", file=sys.stderr)
        return 1
    for dll in report.dlls:
        print(dll)
    if report.problems:
        print(f"pe-delay-imports: {exe}: {len(report.problems)} fault(s) in the delay-loading code:",
              file=sys.stderr)
        for problem in report.problems[:20]:
            print(f"  {problem}", file=sys.stderr)
        return 1
    references = sum(len(s.references) for s in report.slots)
    fields = len({f for s in report.slots for f in s.fields})
    print(f"pe-delay-imports: {len(report.slots)} slots of {len(report.dlls)} DLLs load through "
          f"their own stubs and tails"
          + (f"; {fields + references} absolute addresses relocated ({references} in calls)"
             if image.ptr == 4 else "; every slot relocated")
          + (f"; the {len(report.called)} functions the objects call have their slots"
             if inputs is not None else ""), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
