#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Linux suite, then
# the Windows suite (cross-built with mingw-w64, run under Wine). The Linux
# suites that need a display run under their own X server (xvfb-run), so this
# works without one. Arguments go to the Linux ctest run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export WEBKIT_DISABLE_DMABUF_RENDERER=1
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
scripts/test-windows.sh
