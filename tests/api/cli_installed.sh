#!/usr/bin/env bash
# The converter as a user meets it: installed into a scratch prefix and run from there
# (no library path set), --version, --each with worker threads giving the same PDFs as
# one at a time, a failed input reported in the summary and exit status, and no
# half-written PDF left by a failed conversion.
# Usage: cli_installed.sh BUILD_DIR SAMPLES_DIR SCRATCH_DIR
set -u
build=$1 samples=$2 scratch=$3
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch" || fail "scratch directory"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null || fail "cmake --install"
q=$prefix/bin/quovpdf
env -u LD_LIBRARY_PATH "$q" --version | grep -q '^quovpdf [0-9.]* (engine version 275)$' || fail "--version from the prefix"

inputs=("$samples/shapes.emf" "$samples/report.emf")
mkdir -p "$scratch/serial" "$scratch/parallel"
"$q" --each --output-dir "$scratch/serial" -j 1 "${inputs[@]}" 2> "$scratch/serial.log" || fail "serial --each"
"$q" --each --output-dir "$scratch/parallel" -j 4 "${inputs[@]}" 2> "$scratch/parallel.log" || fail "parallel --each"
grep -q '2 converted, 0 failed' "$scratch/parallel.log" || fail "summary: $(cat "$scratch/parallel.log")"
for name in shapes report; do
  qpdf --check "$scratch/parallel/$name.pdf" > /dev/null || fail "qpdf --check $name.pdf"
  # The document identifier is random; everything else is the same byte for byte.
  cmp -s <(sed '/\/ID\[/d' "$scratch/serial/$name.pdf") <(sed '/\/ID\[/d' "$scratch/parallel/$name.pdf") ||
    fail "$name.pdf differs between -j 1 and -j 4"
done
pdfinfo "$scratch/parallel/report.pdf" | grep -q '^Pages: *1$' || fail "one page per input"

mkdir -p "$scratch/mixed"
cp "$samples/shapes.emf" "$scratch/broken.emf" && printf 'damaged' | dd of="$scratch/broken.emf" bs=1 seek=0 conv=notrunc 2> /dev/null
"$q" --each --output-dir "$scratch/mixed" -j 2 "$scratch/broken.emf" "$samples/shapes.emf" 2> "$scratch/mixed.log"
test $? -eq 1 || fail "exit status with a failed input"
grep -q '1 converted, 1 failed' "$scratch/mixed.log" || fail "summary with a failure: $(cat "$scratch/mixed.log")"
test -s "$scratch/mixed/shapes.pdf" || fail "the good input is converted"
test -z "$(ls "$scratch/mixed" | grep -v '^shapes.pdf$')" || fail "leftovers: $(ls "$scratch/mixed")"

"$q" "$samples/shapes.emf" "$scratch/broken.emf" -o "$scratch/failed.pdf" 2> /dev/null && fail "a failed conversion succeeded"
test -z "$(ls "$scratch" | grep failed.pdf)" || fail "a failed conversion left $(ls "$scratch" | grep failed.pdf)"
echo "installed converter passed"
