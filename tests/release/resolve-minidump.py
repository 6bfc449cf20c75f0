#!/usr/bin/env python3
"""Resolves the main thread of a minidump of LabelMonitor.exe to function names
with the release's symbols, as a debugger on Windows does with the symbols zip.

    resolve-minidump.py DUMP FOLDER [FUNCTION ...]

FOLDER holds LabelMonitor.exe and LabelMonitor.pdb (the product zip and the
symbols zip unpacked together). Prints the dump's CodeView record, the PDB's,
and the frames found; fails unless the two records match and every FUNCTION
is among the frames, in the order given (innermost first).

How it works:
  1. The dump's streams: the comment naming the main thread (written by the
     dumping helper), the thread list (stack memory, context), the module
     list (base, size, CodeView record of each module).
  2. The monitor's CodeView record (GUID and age) is compared with the PDB's
     (llvm-pdbutil dump --summary): a debugger loads only a matching PDB. A
     dump without the record (Wine's dbghelp writes none) names the module by
     its time stamp and size: those are matched with the exe, whose debug
     directory holds the record, as a debugger finds the exe first.
  3. Frames: the instruction pointer, then each value on the stack, from the
     stack pointer up, that points into the monitor's image just after a call
     instruction (a return address), as a debugger's stack scan finds them.
  4. Each is resolved with llvm-symbolizer against the exe and its PDB.
"""
import re
import struct
import subprocess
import sys
from pathlib import Path

THREAD_LIST, MODULE_LIST, COMMENT_W = 3, 4, 11
CONTEXT_RSP, CONTEXT_RIP = 0x98, 0xF8


def streams(dump):
    signature, _, count, rva = struct.unpack_from("<4sIII", dump, 0)
    if signature != b"MDMP":
        sys.exit("not a minidump")
    out = {}
    for i in range(count):
        kind, size, at = struct.unpack_from("<III", dump, rva + 12 * i)
        out[kind] = (at, size)
    return out


def modules(dump, at):
    (count,) = struct.unpack_from("<I", dump, at)
    out = []
    for i in range(count):
        m = at + 4 + 108 * i
        base, size = struct.unpack_from("<QI", dump, m)
        (name_rva,) = struct.unpack_from("<I", dump, m + 20)
        (name_len,) = struct.unpack_from("<I", dump, name_rva)
        name = dump[name_rva + 4:name_rva + 4 + name_len].decode("utf-16-le")
        (stamp,) = struct.unpack_from("<I", dump, m + 16)
        cv_size, cv_rva = struct.unpack_from("<II", dump, m + 24 + 52)
        out.append((base, size, stamp, name, dump[cv_rva:cv_rva + cv_size]))
    return out


def threads(dump, at):
    (count,) = struct.unpack_from("<I", dump, at)
    out = {}
    for i in range(count):
        t = at + 4 + 48 * i
        (tid,) = struct.unpack_from("<I", dump, t)
        stack_start, stack_size, stack_rva, ctx_size, ctx_rva = struct.unpack_from("<QIIII", dump, t + 24)
        ctx = dump[ctx_rva:ctx_rva + ctx_size]
        (rsp,) = struct.unpack_from("<Q", ctx, CONTEXT_RSP)
        (rip,) = struct.unpack_from("<Q", ctx, CONTEXT_RIP)
        out[tid] = (rip, rsp, stack_start, dump[stack_rva:stack_rva + stack_size])
    return out


def codeview(record):
    if len(record) < 24 or record[:4] != b"RSDS":
        return None
    d1, d2, d3 = struct.unpack_from("<IHH", record, 4)
    guid = "%08X-%04X-%04X-%s-%s" % (d1, d2, d3, record[12:14].hex().upper(), record[14:20].hex().upper())
    (age,) = struct.unpack_from("<I", record, 20)
    return guid, age, record[24:].split(b"\0")[0].decode()


def pdb_identity(pdb):
    summary = subprocess.run(["llvm-pdbutil", "dump", "--summary", str(pdb)], check=True,
                             capture_output=True, text=True).stdout
    guid = re.search(r"GUID: \{([0-9A-F-]+)\}", summary).group(1)
    age = int(re.search(r"Age: (\d+)", summary).group(1))
    return guid, age


class Image:
    """The exe on disk: its preferred base and its bytes by relative address."""

    def __init__(self, path):
        self.data = path.read_bytes()
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        sections, optional = struct.unpack_from("<H", self.data, pe + 6)[0], struct.unpack_from("<H", self.data, pe + 20)[0]
        self.stamp = struct.unpack_from("<I", self.data, pe + 8)[0]
        self.base = struct.unpack_from("<Q", self.data, pe + 24 + 24)[0]
        self.size = struct.unpack_from("<I", self.data, pe + 24 + 56)[0]
        debug_rva, debug_size = struct.unpack_from("<II", self.data, pe + 24 + 112 + 6 * 8)
        self.sections = []
        first = pe + 24 + optional
        for i in range(sections):
            vsize, va, raw_size, raw = struct.unpack_from("<IIII", self.data, first + 40 * i + 8)
            characteristics = struct.unpack_from("<I", self.data, first + 40 * i + 36)[0]
            self.sections.append((va, max(vsize, raw_size), raw, characteristics & 0x20000000))
        self.codeview = b""
        for entry in range(debug_size // 28):
            at = self.offset(debug_rva) + 28 * entry
            kind, size, _, pointer = struct.unpack_from("<IIII", self.data, at + 12)
            if kind == 2:
                self.codeview = self.data[pointer:pointer + size]

    def offset(self, rva):
        for va, size, raw, _ in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError(f"no section holds {rva:#x}")

    def code_before(self, rva, count):
        for va, size, raw, executable in self.sections:
            if executable and va + count <= rva < va + size:
                return self.data[raw + rva - va - count:raw + rva - va]
        return None


def follows_call(image, rva):
    """Whether the bytes before rva end in a call: E8 rel32, FF 15 disp32, or FF /2."""
    code = image.code_before(rva, 7)
    if code is None:
        return False
    if code[-5] == 0xE8 or code[-6:-4] == b"\xff\x15":
        return True
    for length in range(2, 8):
        op, modrm = code[-length], code[-length + 1]
        if op == 0xFF and (modrm >> 3) & 7 == 2:
            return True
    return False


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    dump = Path(sys.argv[1]).read_bytes()
    folder = Path(sys.argv[2])
    expected = sys.argv[3:]
    found = streams(dump)
    at, size = found[COMMENT_W]
    comment = dump[at:at + size].decode("utf-16-le").rstrip("\0")
    main_thread = int(re.search(r"main thread (\d+)", comment).group(1))
    monitor = next(m for m in modules(dump, found[MODULE_LIST][0]) if m[3].lower().endswith("labelmonitor.exe"))
    base, image_size, stamp, name, record = monitor
    image = Image(folder / "LabelMonitor.exe")
    print(f"module {name} at {base:#x}, {image_size} bytes, time stamp {stamp:#010x}")
    ok = True
    dumped = codeview(record)
    if dumped:
        print(f"dump's CodeView record: GUID {dumped[0]} age {dumped[1]} {dumped[2]}")
    else:
        print(f"dump: no CodeView record; the exe: time stamp {image.stamp:#010x}, {image.size} bytes")
        if (stamp, image_size) != (image.stamp, image.size):
            print("FAIL: LabelMonitor.exe in the folder is not the dumped module")
            ok = False
        dumped = codeview(image.codeview)
        print(f"exe's CodeView record:  GUID {dumped[0]} age {dumped[1]} {dumped[2]}" if dumped else "exe: none")
    if not (folder / "LabelMonitor.pdb").is_file():
        print(f"FAIL: no LabelMonitor.pdb in {folder}")
        return 1
    pdb = pdb_identity(folder / "LabelMonitor.pdb")
    print(f"LabelMonitor.pdb:       GUID {pdb[0]} age {pdb[1]}")
    if dumped is None or dumped[:2] != pdb:
        print("FAIL: the symbols file does not match the dumped module")
        ok = False

    rip, rsp, stack_start, stack = threads(dump, found[THREAD_LIST][0])[main_thread]
    candidates = [rip] if base <= rip < base + image_size else []
    for offset in range(max(0, rsp - stack_start) & ~7, len(stack) - 7, 8):
        (value,) = struct.unpack_from("<Q", stack, offset)
        if base <= value < base + image_size and follows_call(image, value - base):
            candidates.append(value)
    addresses = [f"{image.base + v - base:#x}" for v in candidates]
    lines = subprocess.run(["llvm-symbolizer", f"--obj={folder / 'LabelMonitor.exe'}", *addresses], check=True,
                           capture_output=True, text=True).stdout.split("\n\n")
    frames = []
    print(f"main thread {main_thread}: rip {rip:#x}, rsp {rsp:#x}; frames in LabelMonitor.exe:")
    for number, (address, text) in enumerate(zip(addresses, lines)):
        parts = text.strip().split("\n")
        function, where = parts[0], parts[1] if len(parts) > 1 else "?"
        frames.append(function)
        print(f"  #{number:<2} LabelMonitor+{int(address, 16) - image.base:#07x}  {function}  {where}")
    position = 0
    for function in expected:
        hit = next((i for i in range(position, len(frames)) if frames[i].startswith(function + "(")
                    or frames[i] == function), None)
        if hit is None:
            print(f"FAIL: {function} is not among the frames (after frame #{position})")
            ok = False
        else:
            position = hit + 1
    print("resolved: " + ("ok" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
