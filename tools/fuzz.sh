#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs each for SECONDS
# (default 60), all at once, from the seed corpus in tests/fuzz/corpus.
# Fails on any crash, hang (an input over 10 s) or sanitizer report and
# prints the reproducer. Without clang++ it says so and does nothing.
# Usage: tools/fuzz.sh [SECONDS [BUILD_DIR]]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build_dir=${2:-build-fuzz}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzzing skipped: clang++ is not installed"
  exit 0
fi
cmake -S . -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZERKON_FUZZ=ON -DZERKON_TESTS=OFF >/dev/null || exit 1
cmake --build "$build_dir" -j"$(nproc)" --target zerkon_fuzz_targets >/dev/null || exit 1
targets=(check_file check_two_files identify signature_file trojan_list list_file command_line)
# ZERKON_FUZZ_TARGETS="identify check_file" runs only those.
if [ -n "${ZERKON_FUZZ_TARGETS:-}" ]; then read -r -a targets <<<"$ZERKON_FUZZ_TARGETS"; fi
cmake --build "$build_dir" -j"$(nproc)" $(printf -- '--target fuzz_%s ' "${targets[@]}") >/dev/null || exit 1

work=$(mktemp -d /tmp/zerkon-fuzz-XXXXXX)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp tests/fuzz/corpus/"$t"/* "$work/$t/corpus/" 2>/dev/null
  (cd "$work/$t" && "$OLDPWD/$build_dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 \
     -rss_limit_mb=2048 -max_len=12000 -dict="$OLDPWD/tests/fuzz/$t.dict" \
     -artifact_prefix=artifacts/ corpus >log.txt 2>&1; echo $? >rc) &
done
wait
failed=0
for t in "${targets[@]}"; do
  rc=$(cat "$work/$t/rc")
  stats=$(grep -E '^#[0-9]+.*(DONE|pulse)' "$work/$t/log.txt" | tail -n 1)
  echo "fuzz_$t: exit $rc; $stats"
  if [ "$rc" != 0 ]; then
    failed=1
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$work/$t/log.txt" | head -n 20
    for a in "$work/$t"/artifacts/*; do
      [ -f "$a" ] || continue
      echo "reproducer $(basename "$a") (base64):"
      base64 -w 76 "$a" | head -n 40
    done
  fi
done
if [ "${ZERKON_FUZZ_KEEP:-}" = "" ]; then rm -rf "$work"; else echo "fuzz work kept in $work"; fi
exit $failed
