#!/usr/bin/env python3
r"""Runs the Linux program on the file trees of the DOS cases and checks that
it gives the same reports, statistics and exit codes as the DOS program does
in those cases (their expected files, which dos_harness.py checks in DOSBox).

Usage: compare_linux.py --zerkon PROGRAM --fixtures DIR --expected DIR

What may differ between the builds, and is not compared: the banner, the
signature-file paths, the command line, the title lines and every path (the
DOS program names C:\TREE\A-BAD.EXE where the Linux program names
/tmp/.../TREE/A-BAD.EXE, and shortens paths by their length), line ends,
status lines, the scan time, and the order of the reports (DOS lists a
directory's subdirectories first, Linux lists names in byte order). The
Linux copy of the tree gets its signature files under lower-case names (the
DOS file system ignores case, Linux does not). The "-list=" case is left
out: a Ctrl-Z ends the list file in the DOS build only, so the Linux program
reads the name after it too. Exit status 0 when all agree, 1 otherwise.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# (DOS case, its expected standard output, the DOS command-line words, the
# exit code, files the DOS case also looks at: (DOS name, expected file)).
CASES = [
    ("zerkon_clean_tree", "zerkon_clean_tree.txt", ["C:\\CLEAN"], 0, []),
    ("zerkon_reports", "zerkon_reports.txt", ["C:\\TREE"], 5, []),
    ("zerkon_delete", "zerkon_delete.txt", ["C:\\DELTREE", "/del"], 5, []),
    ("zerkon_log", "zerkon_log_stdout.txt", ["C:\\TREE", "-log=C:\\TREE.LOG", "-logall"], 5,
     [("C:\\TREE.LOG", "zerkon_log.txt")]),
    ("zerkon_file_mask", "zerkon_file_mask.txt", ["-file=C:\\TREE\\*.DAT"], 5, []),
    ("zerkon_all", "zerkon_all.txt", ["C:\\ALL", "-all"], 5, []),
    ("zerkon_nested_8_levels", "zerkon_deep.txt", ["C:\\DEEP"], 5, []),
    ("zerkon_no_start_path", "zerkon_no_start_path.txt", ["C:\\NOPE"], 6, []),
]
# Start-up failures: (DOS case, expected file, signature directory, exit code).
FAILURES = [
    ("zerkon_missing_signatures", "zerkon_missing_signatures.txt", "NOSIG", 8),
    ("zerkon_corrupt_trojan_list", "zerkon_corrupt_trojan_list.txt", "BADTRJ", 4),
]
STATISTICS = ("| Files checked ", "| Suspicious files ", "| Files cleaned/killed ")
REPORT_COLUMN = 48


def linux_path(root, dos):
    """C:\\X\\Y as the same place below ROOT."""
    return root + "/" + dos[3:].replace("\\", "/")


def linux_word(root, word):
    word = re.sub(r"C:\\[^ ]*", lambda m: linux_path(root, m.group(0)), word)
    return "-" + word[1:] if word.startswith("/") and not word.startswith(root) else word


def relative(root_prefix, name):
    """NAME below the tree root, with "/" between its parts."""
    return name[len(root_prefix):].replace("\\", "/")


def shorten_path(path, most):
    """The Linux program's shortening of PATH to MOST characters for display."""
    length = len(path)
    if length <= most or most <= 7:
        return path
    tail = path[length + 4 - most:]
    cut = tail.find("/") + 1
    if 1 < cut < 17 and len(tail) > 31:
        tail = tail[cut - 1:]
    if len(tail) + 5 > most:
        tail = path[length - most + 5:]
    return path[:3] + ".." + tail


def reports_and_statistics(text, name_start):
    """The sorted (file as shown, detection) reports and the statistics
    lines; a report line begins with NAME_START."""
    reports, stats = [], []
    for line in text.split("\n"):
        shown = line.split("\r")[-1]  # what stays on the screen
        if shown.startswith(name_start) and len(shown) > REPORT_COLUMN:
            reports.append((shown[:REPORT_COLUMN].rstrip(), shown[REPORT_COLUMN:]))
        elif shown.startswith(STATISTICS):
            stats.append(shown)
    return sorted(reports), stats


def as_linux_reports(root, dos_reports):
    """The DOS program's reports as the Linux program shows them."""
    return sorted((shorten_path(linux_path(root, name), 45), result) for name, result in dos_reports)


def log_entries(text, root_prefix):
    """The sorted per-file lines of a log: (file, detection or "- OK? -")."""
    entries = []
    for line in text.split("\n"):
        name, tab, result = line.partition("\t")
        if tab and name.startswith(root_prefix):
            entries.append((relative(root_prefix, name), result))
    return sorted(entries)


def expected_text(expected_dir, name):
    return open(os.path.join(expected_dir, name), encoding="cp437").read().replace("{CR}", "\r")


def prepare(fixtures, work, sig_dir, zerkon):
    root = tempfile.mkdtemp(prefix="zl-", dir=work)
    shutil.copytree(fixtures, root, dirs_exist_ok=True)
    sigs = os.path.join(root, sig_dir)
    for name in os.listdir(sigs):
        if name.startswith("VIRSCAN."):
            os.rename(os.path.join(sigs, name), os.path.join(sigs, name.lower()))
    program = os.path.join(sigs, "zerkon")
    shutil.copy(zerkon, program)
    return root, program


def run(program, words, cwd):
    env = {"PATH": "/nonexistent", "PWD": cwd, "HOME": cwd, "TERM": "dumb"}
    done = subprocess.run([program] + words, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
    return done.returncode, done.stdout.decode("cp437")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zerkon", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--expected", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="zerkon-same-")
    failed = 0
    try:
        for name, expected, words, code, files in CASES:
            root, program = prepare(args.fixtures, work, "SIGS", args.zerkon)
            got_code, out = run(program, [linux_word(root, w) for w in words], root)
            problems = []
            if got_code != code:
                problems.append(f"exit code {got_code}, the DOS program's is {code}")
            want = reports_and_statistics(expected_text(args.expected, expected), "C:\\")
            want = (as_linux_reports(root, want[0]), want[1])
            got = reports_and_statistics(out, "/")
            if got[0] != want[0]:
                problems.append(f"reports {got[0]}, the DOS program's are {want[0]}")
            if got[1] != want[1]:
                problems.append(f"statistics {got[1]}, the DOS program's are {want[1]}")
            for dos_name, expected_file in files:
                path = linux_path(root, dos_name)
                text = open(path, encoding="cp437").read() if os.path.exists(path) else ""
                if log_entries(text, root + "/") != log_entries(
                        expected_text(args.expected, expected_file), "C:\\"):
                    problems.append(f"the log's file lines differ from {expected_file}")
            if name == "zerkon_delete":
                left = sorted(os.path.relpath(os.path.join(d, f), root)
                              for d, _, fs in os.walk(os.path.join(root, "DELTREE")) for f in fs)
                if left != ["DELTREE/E-CLEAN.TXT", "DELTREE/SUB/H-CLEAN.BAT"]:
                    problems.append(f"left after deleting: {left}")
            failed += report(name, problems)
        for name, expected, sig_dir, code in FAILURES:
            root, program = prepare(args.fixtures, work, sig_dir, args.zerkon)
            got_code, out = run(program, [root + "/TREE"], root)
            problems = []
            if got_code != code:
                problems.append(f"exit code {got_code}, the DOS program's is {code}")
            want_last = expected_text(args.expected, expected).rstrip("\n").split("\n")[-1]
            got_last = out.rstrip("\n").split("\n")[-1] if out else ""
            if got_last != want_last:
                problems.append(f"last line {got_last!r}, the DOS program's is {want_last!r}")
            failed += report(name, problems)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(CASES) + len(FAILURES) - failed} of {len(CASES) + len(FAILURES)} trees "
          "agree between the Linux and the DOS program")
    return 1 if failed else 0


def report(name, problems):
    print(("FAIL " if problems else "SAME ") + name)
    for p in problems:
        print("     " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
