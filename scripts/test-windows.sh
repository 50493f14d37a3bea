#!/usr/bin/env bash
# Installs what is missing, cross-builds the Windows programs into
# build-windows/ with mingw-w64, and runs the Windows test suites under Wine
# (in a Wine prefix made fresh for the run under build-windows/). Arguments
# go to ctest; QUILLBOOK_JOBS limits the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${QUILLBOOK_JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows --output-on-failure -j "$jobs" "$@"
