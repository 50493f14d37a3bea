#!/usr/bin/env bash
# Installs what is missing, builds, makes the sample book and opens it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
book=build/examples/sample-book/sample-book
echo "Sample book: $book"
build/tools/pack/quillbook-pack list "$book"
