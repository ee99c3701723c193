#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora and dictionaries into tests/fuzz/.

Usage: tools/fuzz_seeds.py BUILD_DIR   (the build that holds the starter
signature files virscan.* made by sigtool)
The seeds are small real-shaped inputs; the dictionaries hold the keywords,
markers and hex patterns of the engines' tables, read from their sources."""
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
fuzz = os.path.join(root, "tests", "fuzz")
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")


def write(target, name, data):
    d = os.path.join(fuzz, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def pad(b, n=64):
    return b + b"\x90" * max(0, n - len(b))


# Each DOS layout's opening bytes, with code behind them.
layouts = {
    "mz": b"MZ" + b"\x00" * 6 + b"\x02\x00" + b"\x00" * 10 + b"\x00\x00\x00\x00" + b"\x00" * 8,
    "zm": b"ZM" + b"\x00" * 6 + b"\x02\x00" + b"\x00" * 22,
    "device": b"\xff\xff\xff\xff\x00\x00\x20\x00\x30\x00" + b"\x00" * 22,
    "mov_push_pop_call": b"\xb8\x20\x01\x50\x5b\xff\xd3",
    "push_cs_push_retf": b"\x0e\x68\x20\x01\xcb",
    "jmp_cs_ptr": b"\x2e\xff\x26\x10\x01" + b"\x00" * 11 + b"\x20\x01",
    "jmp_short": b"\xeb\x20",
    "push_cs_mov_push_retf": b"\x0e\xb8\x20\x01\x50\xcb",
    "push_cs_pop_add_retf": b"\x0e\x58\x05\x10\x00\x50\x90\xcb",
    "mov_push_ret": b"\xbb\x20\x01\x53\xc3",
    "call_near": b"\xe8\x10\x00",
    "jmp_near": b"\xe9\x10\x00",
}
resident = b"\x9c\x80\xfc\x4b\x74\x05\x3d\x00\x4b\x75\x03\xe9\x00\x00\xcd\x21\xb4\x4e\xcd\x21"
for ext_flag, (name, head) in enumerate(layouts.items()):
    body = pad(head, 40) + resident + bytes(range(256))
    write("check_file", "layout_" + name, bytes([(ext_flag % 12) << 2 | 2]) + body)
    write("identify", "layout_" + name, bytes([ext_flag % 18, 0x00, 0x01, 1]) + body)

scripts = {
    "vbs": (2, b'Set fso = CreateObject("Scripting.FileSystemObject")\nSet f = fso.OpenTextFile(WScript.ScriptFullName, 1)\nfso.CopyFile WScript.ScriptFullName, "C:\\\\WINDOWS\\\\x.vbs"\nSet ol = CreateObject("Outlook.Application")\n'),
    "htm": (3, b'<html><script language="VBScript">\nSet fso = CreateObject("Scripting.FileSystemObject")\ndocument.write "hi"\n</script></html>\n'),
    "js": (4, b'var fso = new ActiveXObject("Scripting.FileSystemObject");\nvar f = fso.GetFile(WScript.ScriptFullName);\nf.Copy("C:\\\\a.js");\n'),
    "encoded": (2, b'<SCRIPT LANGUAGE="VBScript.Encode">#@~^DgAAAA==\\ko$K6,JCV^GJqAQAAA==^#~@</SCRIPT>\n'),
    "wbt": (8, b'a = FileOpen("c:\\\\x.wbt", "WRITE")\nFileWrite(a, "hello")\nFileClose(a)\n'),
    "corel": (9, b'WITHOBJECT "CorelDraw.Automation.8"\n.FileOpen "c:\\\\a.csc"\nEND WITHOBJECT\n'),
    "mirc": (10, b'[script]\nn0=on 1:JOIN:#:{ if ( $nick == $me ) { halt }\nn1=  /dcc send $nick c:\\mirc\\script.ini\nn2=}\n'),
    "ini": (5, b'[levels]\nenable=1\n[script]\nn0=on 1:TEXT:*:#:/msg $nick hi\n'),
    "bat": (6, b'@echo off\nctty nul\ncopy %0 c:\\mirc\\download\\x.bat\necho n0=on 1:start:/dcc send $nick > script.ini\n'),
}
for name, (ext, text) in scripts.items():
    write("check_file", "script_" + name, bytes([ext << 2 | 3]) + text)
    write("check_two_files", "script_" + name, bytes([ext << 2 | 3]) + text + b"\xff\xfe" + pad(layouts["jmp_near"]) + resident)
write("check_two_files", "two_programs", bytes([0 << 2 | 2]) + pad(layouts["call_near"], 300) + b"\xff\xfe" + pad(layouts["jmp_short"], 40))

for ext in ("wsm", "irc", "trj"):
    path = os.path.join(build, "virscan." + ext)
    with open(path, "rb") as f:
        data = f.read()
    if ext == "trj":
        write("trojan_list", "starter", data)
        write("trojan_list", "header_only", b"Zerkon trojan list\nInternal DB Version 3.01 # seed\n")
    else:
        write("signature_file", "starter_" + ext, data)

write("list_file", "names", b"/work/a.com\n/work/b.vbs\n/work/missing.txt\n\n" + b"x" * 300 + b"\n")
write("list_file", "dos_names", b"C:\\WORK\\A.COM\r\nC:\\WORK\\B.VBS\r\n\x1a")
write("list_file", "masks", b"/work/*.com\n/work/?.vbs\n")

write("command_line", "start_path", b"\x00/tmp\x00-log\x00-heur")
write("command_line", "options", b"-all -del\x00.\x00-log=x.log\x00-file=*.com\x00-list:l.txt\x00-VMode=$10")
write("command_line", "hidden", b"\x00-MOLTEP\x00-cde")
write("command_line", "dos", b"/ALL\x00C:\\\x00/LOG=A.LOG\x00/?")


# Dictionaries: string literals of the engines' tables.
def literals(paths):
    out = set()
    for p in paths:
        with open(p, encoding="latin-1") as f:
            for m in re.finditer(r'"((?:[^"\\\n]|\\.){3,64})"', f.read()):
                s = m.group(1)
                if "%" in s and " " in s:
                    continue
                out.add(s)
    return sorted(out)


def dict_write(name, entries):
    with open(os.path.join(fuzz, name + ".dict"), "w", encoding="latin-1") as f:
        for e in entries:
            f.write('"%s"\n' % e)


def engine_sources(sub):
    d = os.path.join(root, "engines", sub)
    return [os.path.join(d, x) for x in sorted(os.listdir(d)) if x.endswith(".cpp")]


text_entries = literals(engine_sources("script"))
hex_entries = []
for s in literals(engine_sources("executable")):
    h = s.replace(" ", "")
    if re.fullmatch(r"(?:[0-9A-Fa-f]{2}){2,32}", h):
        hex_entries.append("".join("\\x" + h[i:i + 2] for i in range(0, len(h), 2)))
dict_write("check_file", text_entries + hex_entries)
dict_write("check_two_files", text_entries + hex_entries)
dict_write("list_file", ["/work/a.com", "/work/b.vbs", "*", "?", "\\x1a", "\\x0d\\x0a"])
dict_write("identify", hex_entries or ["\\xcd\\x21"])
dict_write("signature_file", ["Internal DB Version 3.01 # ", "TestSignatur//Internal DB Version 3.01 # ", "\\x0d\\x0a", "5A"])
dict_write("trojan_list", ["Internal DB Version 3.01 # ", "\\x0a", "0123456789ABCDEF"])
dict_write("command_line", ["-log", "-logall", "-logdel", "-heur", "-del", "-remove", "-all", "-cde",
                            "-file=", "-list=", "-stdout", "-debug", "-?", "-help", "=", ":", "$", "/"])
