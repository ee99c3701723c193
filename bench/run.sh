#!/usr/bin/env bash
# Scanning-speed benchmark: builds the optimised program, writes signature
# files of full size (2,220 IRC records, 1,440 script records, 2,760
# trojans) with the project's signature writer, makes a tree of 5,000 small
# script files, and prints for each tree and option set the median wall
# times of Zerkon, of the floor program and, when installed, of
# `yara -N -p 1 -r` with one hex rule, with the ratios.
# Usage: bench/run.sh [--smoke] [RUNS]
#   --smoke: one small tree, one run (a check that the benchmark works)
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
runs=${1:-5}
[ "$smoke" = 1 ] && runs=1
build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZERKON_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target zerkon sigtool floor chain_bench >/dev/null

work=$(mktemp -d /tmp/zerkon-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cp "$build/zerkon" "$work/bin/zerkon"

# Full-size signature files: the starter records, then synthetic records of
# realistic length.
python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
rng = random.Random(5)
letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ$.()="
def word(a, b):
    return "".join(rng.choice(letters) for _ in range(rng.randint(a, b)))
def starter(ext):
    with open("tools/signatures/virscan.%s.txt" % ext) as f:
        return [l for l in f if l.strip() and not l.startswith("#")]
for ext, count in (("irc", 2220), ("wsm", 1440), ("trj", 2760)):
    lines = starter(ext)
    for i in range(count - len(lines)):
        if ext == "wsm":
            key = word(6, 30) + "//" + word(10, 60)
        elif ext == "irc":
            key = word(12, 60)
        else:
            key = "".join(rng.choice("0123456789ABCDEF") for _ in range(64))
        lines.append("%s\t%s.%s.%s\n" % (key, {"irc": "IRCWorm", "wsm": "VBS", "trj": "Trojan"}[ext], word(4, 10).capitalize(), rng.choice("ABCD")))
    with open("%s/virscan.%s.txt" % (work, ext), "w") as f:
        f.writelines(lines)
PY
for ext in wsm irc trj; do
  "$build/tools/sigtool" "$work/virscan.$ext.txt" "$work/bin/virscan.$ext"
done

# 5,000 small script files of five kinds.
mkdir -p "$work/scripts"
python3 - "$work/scripts" <<'PY'
import sys
d = sys.argv[1]
texts = {
    "vbs": 'Set fso = CreateObject("Scripting.FileSystemObject")\nWScript.Echo "file %d"\n',
    "html": '<html><body><script>document.write("page %d")</script></body></html>\n',
    "js": 'var n = %d;\nfunction f(x) { return x * 2; }\n',
    "ini": '[settings]\nvalue=%d\nname=example\n',
    "bat": '@echo off\necho batch %d\nset X=1\n',
}
i = 0
for k in range(1000):
    for ext, t in texts.items():
        with open("%s/s%05d.%s" % (d, i, ext), "w") as f:
            f.write(t % i)
        i += 1
PY
printf 'rule hex { strings: $a = { E9 ?? ?? 50 B4 4B CD 21 } condition: $a }\n' > "$work/rule.yar"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
timeit() {  # prints the median wall time in seconds of RUNS runs of "$@"
  for _ in $(seq "$runs"); do
    s=$(date +%s.%N)
    "$@" </dev/null >/dev/null 2>&1 || true
    e=$(date +%s.%N)
    awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f\n", e - s }'
  done | median
}

if [ "$smoke" = 1 ]; then
  mkdir -p "$work/small"
  cp "$work"/scripts/s0000*.* "$work/small/"
  cases=("$work/small|")
else
  cases=("/usr/share/doc|" "/usr/share/doc|-all" "$work/scripts|" "/usr/lib|" "/usr/lib|-all")
fi
have_yara=0
command -v yara >/dev/null 2>&1 && have_yara=1
printf '%-32s %-5s %9s %9s %9s %9s %9s\n' tree opts zerkon floor yara z/yara z/floor
for c in "${cases[@]}"; do
  tree=${c%%|*}
  opts=${c#*|}
  [ -d "$tree" ] || continue
  # Warm the cache.
  "$build/bench/floor" "$tree" >/dev/null 2>&1 || true
  z=$(cd "$work" && timeit "$work/bin/zerkon" "$tree" $opts)
  f=$(timeit "$build/bench/floor" "$tree")
  if [ "$have_yara" = 1 ]; then y=$(timeit yara -N -p 1 -r "$work/rule.yar" "$tree"); else y=""; fi
  zy=$([ -n "$y" ] && awk -v a="$z" -v b="$y" 'BEGIN { printf "%.2f", a / b }' || echo "-")
  zf=$(awk -v a="$z" -v b="$f" 'BEGIN { printf "%.1f", a / b }')
  printf '%-32s %-5s %9.3f %9.3f %9s %9s %9s\n' "$tree" "${opts:--}" "$z" "$f" "${y:--}" "$zy" "$zf"
done
echo "identification chain per buffer:"
"$build/bench/chain_bench" /usr/bin/ls /usr/bin/bash
