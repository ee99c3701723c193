#!/usr/bin/env bash
# Configures, builds and runs every test of the project. Installs what the
# machine lacks (a compiler, CMake, GoogleTest) with apt-get when it can.
# Usage: tools/build_and_test.sh [BUILD_DIR [--no-tests] [extra cmake arguments...]]
# With --no-tests only the program and its signature files are built.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
run_tests=1
if [ "${1:-}" = "--no-tests" ]; then
  run_tests=0
  shift
fi

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
[ -f /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake ] || [ -f /usr/lib/cmake/GTest/GTestConfig.cmake ] || need+=(libgtest-dev)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ "$run_tests" = 1 ]; then
  cmake --build "$build_dir" -j"$(nproc)"
  ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
else
  cmake --build "$build_dir" -j"$(nproc)" --target zerkon signature_files
fi
