#!/usr/bin/python3
"""Makes the deken package of a Pd library folder, offline.

    scripts/deken-package.py FOLDER OUTDIR

writes OUTDIR/NAME[vVERSION](PLATFORM)(PLATFORM).dek (a ZIP archive of the
folder), its objects list NAME....dek.txt and its checksum NAME....dek.sha256,
the three files that a deken upload takes, and prints the archive's path.

It follows the rules of `deken package` (Debian's deken 0.9.6): the name is
the folder's, the version is the VERSION line of NAME-meta.pd, every plug-in
at the top of the folder names a platform OS-CPU-FLOATSIZE read from the
binary itself (ELF, PE or Mach-O header; 32 when it calls class_new, 64 for
class_new64), and the platforms are listed in alphabetical order. Debian 12's
deken command cannot do this here: on first use it installs its Hy runtime
from PyPI, and Hy is not packaged in Debian 12. The binaries are read with
the libraries deken itself uses (pyelftools, pefile, macholib).

The objects list has one line per help patch, "NAME<TAB>description", the
description taken from the help patch's title line. Nothing is signed and
nothing is uploaded.
"""
import hashlib
import os
import re
import sys
import zipfile

# fat files, then 64-bit and 32-bit Mach-O files, in either byte order
MACHO_MAGIC = {b"\xca\xfe\xba\xbe", b"\xcf\xfa\xed\xfe", b"\xce\xfa\xed\xfe",
               b"\xfe\xed\xfa\xcf", b"\xfe\xed\xfa\xce"}
PLUGIN = re.compile(r"\.(pd_linux|so|l_[^.]*|pd_darwin|d_[^.]*|dylib|dll|m_[^.]*)$")


def floatsize(symbols):
    """32 for a plug-in built against Pd's single-precision API, 64 for double."""
    sizes = set()
    for name in symbols:
        name = name.lstrip("_")
        if name == "class_new":
            sizes.add(32)
        elif name == "class_new64":
            sizes.add(64)
    return sizes


def elf_platforms(path):
    from elftools.elf.elffile import ELFFile
    cpus = {("EM_X86_64", 64): "amd64", ("EM_386", 32): "i386",
            ("EM_AARCH64", 64): "arm64", ("EM_ARM", 32): "arm"}
    with open(path, "rb") as f:
        elf = ELFFile(f)
        cpu = cpus.get((elf.header.e_machine, elf.elfclass), str(elf.header.e_machine))
        dynsym = elf.get_section_by_name(".dynsym")
        names = [s.name for s in dynsym.iter_symbols()] if dynsym else []
        if cpu == "arm":
            cpu = arm_version(elf) or cpu
    return [("Linux", cpu, size) for size in floatsize(names)]


def arm_version(elf):
    """armv6, armv7, ... from the ARM attributes, as deken names 32-bit ARM."""
    names = ["armPre4", "armv4", "armv4T", "armv5T", "armv5TE", "armv5TEJ", "armv6",
             "armv6KZ", "armv6T2", "armv6K", "armv7", "armv6_M", "armv6S_M", "armv7E_M",
             "armv8", "armv8R", "armv8M_BASE", "armv8M_MAIN"]
    section = elf.get_section_by_name(".ARM.attributes")
    if section is None:
        return None
    for sub in section.iter_subsections():
        for sub2 in sub.iter_subsubsections():
            for attr in sub2.iter_attributes():
                if attr.tag == "TAG_CPU_ARCH" and 0 <= attr.value < len(names):
                    return names[attr.value]
    return None


def pe_platforms(path):
    import pefile
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories()
    machine = pefile.MACHINE_TYPE.get(pe.FILE_HEADER.Machine, "")
    cpu = machine.split("_")[-1].lower()
    names = [imp.name.decode() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])
             for imp in entry.imports if imp.name]
    return [("Windows", cpu, size) for size in floatsize(names)]


def macho_platforms(path):
    from macholib.MachO import MachO
    from macholib.SymbolTable import SymbolTable
    cpus = {7: "i386", 16777223: "amd64", 12: "arm", 16777228: "arm64",
            18: "ppc", 16777234: "ppc64"}
    macho = MachO(path)
    found = []
    for header in macho.headers:
        names = [name.decode() for _, name in SymbolTable(macho, header).undefsyms]
        cpu = cpus.get(header.header.cputype, str(header.header.cputype))
        found += [("Darwin", cpu, size) for size in floatsize(names)]
    return found


def platforms(folder):
    found = set()
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path) or not PLUGIN.search(name):
            continue
        # by the file's own header: Pd64's macOS name ends in .so as Linux's do
        with open(path, "rb") as f:
            magic = f.read(4)
        if magic[:2] == b"MZ":
            got = pe_platforms(path)
        elif magic in MACHO_MAGIC:
            got = macho_platforms(path)
        else:
            got = elf_platforms(path)
        if not got:
            sys.exit(f"deken-package: {name}: no Pd float size found (no class_new call)")
        found.update("-".join(str(p) for p in platform) for platform in got)
    return sorted(found)


def patch_lines(path):
    """The statements of a Pd patch, each joined onto one line."""
    with open(path, errors="ignore") as f:
        text = f.read()
    return [" ".join(s.split()) for s in re.split(r"(?<!\\);\n", text)]


def version(folder, name):
    for line in patch_lines(os.path.join(folder, f"{name}-meta.pd")):
        m = re.match(r"#X text -?\d+ -?\d+ VERSION (\S+)", line)
        if m:
            return m.group(1)
    sys.exit(f"deken-package: no VERSION line in {name}-meta.pd")


def description(helpfile):
    """The title comment of a help patch: the first text on its top line."""
    for line in patch_lines(helpfile):
        m = re.match(r"#X text -?\d+ -?\d+ -? ?(.*?)(, f \d+)?$", line)
        if m:
            # Pd writes "a, b" as "a \\, b"
            return re.sub(r" ?\\([,;$])", r"\1", m.group(1)).replace("\t", " ")
    return "DEKEN GENERATED"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    folder, outdir = os.path.normpath(sys.argv[1]), sys.argv[2]
    name = os.path.basename(folder)
    archive = os.path.join(outdir, f"{name}[v{version(folder, name)}]"
                           + "".join(f"({p})" for p in platforms(folder)) + ".dek")
    os.makedirs(outdir, exist_ok=True)
    for old in (archive, archive + ".txt", archive + ".sha256"):
        if os.path.exists(old):
            os.remove(old)
    with zipfile.ZipFile(archive, "w", compression=zipfile.ZIP_DEFLATED) as z:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for f in sorted(files):
                path = os.path.join(root, f)
                z.write(path, os.path.relpath(path, os.path.dirname(folder)))
    helps = sorted(f for f in os.listdir(folder) if f.endswith("-help.pd"))
    with open(archive + ".txt", "w") as f:
        for h in helps:
            f.write(f"{h[:-len('-help.pd')]}\t{description(os.path.join(folder, h))}\n")
    with open(archive, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(archive + ".sha256", "w") as f:
        f.write(digest)
    print(archive)


if __name__ == "__main__":
    main()
