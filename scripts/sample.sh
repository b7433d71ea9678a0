#!/usr/bin/env bash
# Installs what is missing, builds the engine and converts the sample metafiles
# (samples/report.emf and samples/shapes.emf, with the information entries of
# samples/document-info.txt) into build/sample.pdf, then shows what readers see in it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc); [ "$jobs" -gt 4 ] && jobs=4
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$jobs" --target quovpdf
./build/Source/cli/quovpdf --info-file samples/document-info.txt --compress best --links \
  samples/report.emf samples/shapes.emf -o build/sample.pdf
qpdf --check build/sample.pdf
pdfinfo build/sample.pdf
pdffonts build/sample.pdf
pdftotext -l 1 build/sample.pdf - | head -n 8
