#!/usr/bin/env bash
# Installs what is missing, builds the engine and writes the sample document
# (samples/document-info.txt, three letter pages, best compression) to build/sample.pdf.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc); [ "$jobs" -gt 4 ] && jobs=4
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$jobs" --target quovpdf
./build/Source/cli/quovpdf --info-file samples/document-info.txt --pages 3 --page-size letter \
  --compress best -o build/sample.pdf
qpdf --check build/sample.pdf
pdfinfo build/sample.pdf
