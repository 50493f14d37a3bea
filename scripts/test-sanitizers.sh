#!/usr/bin/env bash
# Builds and runs the whole Linux suite under the sanitizers, each in a build
# folder of its own: AddressSanitizer with UndefinedBehaviorSanitizer in
# build-asan/, ThreadSanitizer in build-tsan/. With an argument (asan or
# tsan) only that one. Arguments after it go to ctest.
#
#   scripts/test-sanitizers.sh            both, one after the other
#   scripts/test-sanitizers.sh tsan -R Archive
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
kinds=(asan tsan)
if [ $# -gt 0 ]; then
  kinds=("$1")
  shift
fi
jobs=${QUILLBOOK_JOBS:-8}
export WEBKIT_DISABLE_DMABUF_RENDERER=1
for kind in "${kinds[@]}"; do
  case "$kind" in
    asan) sanitize=address,undefined ;;
    tsan) sanitize=thread ;;
    *) echo "usage: $0 [asan|tsan] [ctest arguments]" >&2; exit 2 ;;
  esac
  cmake -S . -B "build-$kind" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLBOOK_SANITIZE="$sanitize"
  cmake --build "build-$kind" -j "$jobs"
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "build-$kind" --output-on-failure -j "$jobs" "$@"
done
