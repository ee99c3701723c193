#!/usr/bin/env python3
"""Runs DOS test cases in DOSBox and compares their results.

Usage: dos_harness.py --bin DIR --cases FILE --expected DIR [--jobs N] [--keep DIR]

DIR holds the DOS programs (ZERKON.EXE, RTCHECK.EXE, SCRDUMP.COM). The cases
file has blocks like

    case NAME
      dos 3.30              DOS version that DOSBox reports (default 5.0)
      files SUBDIR          copies tests/dos/SUBDIR into the DOS drive first
      run PROGRAM ARGS...   the command line (stdout goes to a file)
      exit N                the exact exit code expected; "exit lost": the
                            case ends DOSBox itself and gives no result (a
                            check of the harness's own recovery)
      stdout FILE           expected standard output (FILE in the expected dir)
      screen FILE           expected text of the screen's top rows
      attr ROW COL HEX      expected attribute of a screen cell (from 1)

Standard output must end every line with CR LF; expected files are text with
one line per line. In them, {ADDR} stands for 8 hex digits that are the same
at every place in the file, {HEX8} for any 8 hex digits and {N} for a decimal
number.

Many cases run in one DOSBox start, through a batch file per case that
records the exact exit code with an IF ERRORLEVEL ... GOTO chain; several
starts run in parallel. A case without a result (DOSBox ended or hung) has
failed; the cases after it are run again in a new start. Exit status: 0 all
passed, 1 a case failed, 77 DOSBox is not installed (skipped).
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
START_TIMEOUT = 30   # seconds for one DOSBox start, plus CASE_TIMEOUT per case
CASE_TIMEOUT = 10
SCREEN_COLUMNS = 80
SCREEN_ROWS = 25


class Case:
    def __init__(self, name):
        self.name = name
        self.dos = None
        self.files = None
        self.run = None
        self.exit = None
        self.lost = False
        self.stdout = None
        self.screen = None
        self.attrs = []


def parse_cases(path):
    cases = []
    case = None
    for number, raw in enumerate(open(path, encoding="ascii"), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        key, _, value = line.partition(" ")
        value = value.strip()
        if key == "case":
            case = Case(value)
            cases.append(case)
        elif case is None:
            raise SystemExit(f"{path}:{number}: a case must come first")
        elif key == "dos":
            major, minor = value.split(".")
            case.dos = (int(major), int(minor))
        elif key == "files":
            case.files = value
        elif key == "run":
            case.run = value
        elif key == "exit":
            case.lost = value == "lost"
            case.exit = None if case.lost else int(value)
        elif key == "stdout":
            case.stdout = value
        elif key == "screen":
            case.screen = value
        elif key == "attr":
            row, col, attr = value.split()
            case.attrs.append((int(row), int(col), int(attr, 16)))
        else:
            raise SystemExit(f"{path}:{number}: unknown key {key}")
    for case in cases:
        if case.run is None or (case.exit is None and not case.lost):
            raise SystemExit(f"{path}: case {case.name} needs run and exit")
    return cases


def case_batch(index, case):
    """The batch file of one case: its run and the exit-code chain."""
    tag = f"{index:03d}"
    lines = ["@ECHO OFF"]
    if case.screen or case.attrs:
        lines.append("CLS")
    if case.dos:
        lines.append(f"VER SET {case.dos[0]} {case.dos[1]}")
    lines.append(f"{case.run} > R\\{tag}.OUT")
    for code in range(255, 0, -1):
        lines.append(f"IF ERRORLEVEL {code} GOTO L{code}")
    lines.append(f"ECHO 0 > R\\{tag}.RC")
    lines.append("GOTO END")
    for code in range(255, 0, -1):
        lines.append(f":L{code}")
        lines.append(f"ECHO {code} > R\\{tag}.RC")
        lines.append("GOTO END")
    lines.append(":END")
    if case.dos:
        lines.append("VER SET 5 0")
    if case.screen or case.attrs:
        lines.append(f"SCRDUMP R\\{tag}.SCR")
    return "\r\n".join(lines) + "\r\n"


DOSBOX_CONF = """[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[render]
frameskip=0
[cpu]
core=normal
cputype=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "{drive}"
c:
CALL RUN.BAT
exit
"""


def run_start(bin_dir, source_dir, indexed_cases, work):
    """One DOSBox start with the cases (index, case); returns the drive dir."""
    drive = tempfile.mkdtemp(prefix="dos", dir=work)
    for name in os.listdir(bin_dir):
        if name.upper().endswith((".EXE", ".COM")):
            shutil.copy(os.path.join(bin_dir, name), os.path.join(drive, name.upper()))
    os.mkdir(os.path.join(drive, "R"))
    run = ["@ECHO OFF"]
    for index, case in indexed_cases:
        if case.files:
            shutil.copytree(os.path.join(source_dir, case.files), drive, dirs_exist_ok=True)
        with open(os.path.join(drive, f"C{index:03d}.BAT"), "w", newline="") as f:
            f.write(case_batch(index, case))
        run.append(f"CALL C{index:03d}.BAT")
    with open(os.path.join(drive, "RUN.BAT"), "w", newline="") as f:
        f.write("\r\n".join(run) + "\r\n")
    conf = os.path.join(drive, "..", os.path.basename(drive) + ".conf")
    with open(conf, "w") as f:
        f.write(DOSBOX_CONF.format(drive=drive))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work)
    log = open(os.path.join(drive, "..", os.path.basename(drive) + ".log"), "w")
    try:
        subprocess.run(["dosbox", "-conf", conf, "-exit"], env=env, stdout=log,
                       stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                       timeout=START_TIMEOUT + CASE_TIMEOUT * len(indexed_cases))
    except subprocess.TimeoutExpired:
        pass
    log.close()
    return drive


def read_result(drive, index):
    """(exit code or None, stdout bytes or None, screen bytes or None)."""
    def read(ext):
        path = os.path.join(drive, "R", f"{index:03d}.{ext}")
        return open(path, "rb").read() if os.path.exists(path) else None
    rc = read("RC")
    code = int(rc.decode("ascii").strip()) if rc else None
    return code, read("OUT"), read("SCR")


def expected_pattern(lines):
    """A regex for the expected lines with their placeholders."""
    parts = []
    seen_addr = False
    for line in lines:
        text = re.escape(line)
        while "\\{ADDR\\}" in text:
            text = text.replace("\\{ADDR\\}", "(?P=addr)" if seen_addr else "(?P<addr>[0-9A-F]{8})", 1)
            seen_addr = True
        text = text.replace("\\{HEX8\\}", "[0-9A-F]{8}").replace("\\{N\\}", "[0-9]+")
        parts.append(text)
    return re.compile("\n".join(parts) + "\n" if parts else "", re.DOTALL)


def compare_text(what, expected_path, actual_text):
    """Problems found comparing ACTUAL_TEXT with the expected file."""
    expected = open(expected_path, encoding="cp437").read().splitlines()
    if expected_pattern(expected).fullmatch(actual_text):
        return []
    actual = actual_text.splitlines()
    report = [f"{what} differs from {os.path.basename(expected_path)}:"]
    for i in range(max(len(expected), len(actual))):
        e = expected[i] if i < len(expected) else "<none>"
        a = actual[i] if i < len(actual) else "<none>"
        if not expected_pattern([e]).fullmatch(a + "\n"):
            report.append(f"  line {i + 1}: expected {e!r}")
            report.append(f"  line {i + 1}:      got {a!r}")
    return report


def check_case(case, result, expected_dir):
    code, out, screen = result
    if case.lost:
        return [] if code is None else [f"a result (exit code {code}) where none was expected"]
    if code is None:
        return ["no result: the program or DOSBox did not finish"]
    problems = []
    if code != case.exit:
        problems.append(f"exit code {code}, expected {case.exit}")
    if case.stdout:
        text = (out or b"").decode("cp437")
        if text and not text.endswith("\r\n") or "\n" in text.replace("\r\n", ""):
            problems.append("standard output has a line that does not end with CR LF")
        problems += compare_text("standard output", os.path.join(expected_dir, case.stdout),
                                 text.replace("\r\n", "\n"))
    if case.screen or case.attrs:
        if screen is None or len(screen) != SCREEN_COLUMNS * SCREEN_ROWS * 2:
            return problems + ["no screen dump"]
        rows = [bytes(screen[r * 160:(r + 1) * 160:2]).decode("cp437").rstrip()
                for r in range(SCREEN_ROWS)]
        if case.screen:
            expected_rows = open(os.path.join(expected_dir, case.screen), encoding="cp437").read().splitlines()
            problems += compare_text("screen", os.path.join(expected_dir, case.screen),
                                     "\n".join(rows[:len(expected_rows)]) + "\n")
        for row, col, attr in case.attrs:
            got = screen[(row - 1) * 160 + (col - 1) * 2 + 1]
            if got != attr:
                problems.append(f"attribute at row {row} column {col}: {got:02X}, expected {attr:02X}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--cases", required=True)
    parser.add_argument("--expected", required=True)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--keep", help="keep the DOS drives in this directory")
    args = parser.parse_args()

    if shutil.which("dosbox") is None:
        print("SKIPPED: dosbox is not installed, so the DOS cases did not run")
        return SKIP
    cases = parse_cases(args.cases)
    source_dir = os.path.dirname(os.path.abspath(args.cases))
    work = args.keep or tempfile.mkdtemp(prefix="zerkon-dos-")
    os.makedirs(work, exist_ok=True)
    started = time.time()

    results = {}
    pending = list(enumerate(cases, 1))
    starts = 0
    while pending:
        jobs = max(1, min(args.jobs, len(pending)))
        chunks = [pending[i::jobs] for i in range(jobs)]
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            drives = list(pool.map(lambda c: run_start(args.bin, source_dir, c, work), chunks))
        starts += jobs
        pending = []
        for chunk, drive in zip(chunks, drives):
            for position, (index, case) in enumerate(chunk):
                result = read_result(drive, index)
                results[index] = result
                if result[0] is None:
                    # This case ended the start; the rest go to a new one.
                    pending += chunk[position + 1:]
                    break

    failed = 0
    for index, case in enumerate(cases, 1):
        problems = check_case(case, results[index], args.expected)
        if problems:
            failed += 1
            print(f"FAIL {case.name}")
            for p in problems:
                print(f"     {p}")
        else:
            print(f"PASS {case.name}")
    print(f"{len(cases) - failed} of {len(cases)} DOS cases passed "
          f"({starts} DOSBox starts, {time.time() - started:.1f} s)")
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
