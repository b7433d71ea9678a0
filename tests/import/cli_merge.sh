#!/bin/sh
# quovpdf with a merge file: --append-to, --underlay, --pages-of and the merge password.
# Arguments: the quovpdf program, the samples folder, a scratch folder.
set -e
quovpdf=$1 samples=$2 tmp=$3
mkdir -p "$tmp"
fail() { echo "FAILED: $*"; exit 1; }
pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
checked() { qpdf --check "$1" > "$tmp/check.txt" 2>&1 || fail "qpdf --check $1: $(cat "$tmp/check.txt")"; ! grep -q WARNING "$tmp/check.txt" || fail "warnings in $1"; }

"$quovpdf" "$samples/shapes.emf" -o "$tmp/base.pdf"
"$quovpdf" --append-to "$tmp/base.pdf" "$samples/report.emf" -o "$tmp/appended.pdf"
checked "$tmp/appended.pdf"
[ "$(pages "$tmp/appended.pdf")" = 2 ] || fail "appended: 2 pages"
# The continued file is kept byte for byte at the start of the output.
size=$(wc -c < "$tmp/base.pdf")
cmp -n "$size" "$tmp/base.pdf" "$tmp/appended.pdf" || fail "appended: the old bytes changed"
pdftotext "$tmp/appended.pdf" - | grep -q "Quarterly report" || fail "appended: the new text"

"$quovpdf" --underlay "$tmp/base.pdf" "$samples/report.emf" -o "$tmp/underlay.pdf"
checked "$tmp/underlay.pdf"
[ "$(pages "$tmp/underlay.pdf")" = 1 ] || fail "underlay: 1 page"
pdfinfo "$tmp/underlay.pdf" | grep -q "^Page size: *600 x 450 pts" || fail "underlay: the underlay's size"

"$quovpdf" "$samples/report.emf" --pages-of "$tmp/appended.pdf" "$samples/report.emf" -o "$tmp/among.pdf"
checked "$tmp/among.pdf"
[ "$(pages "$tmp/among.pdf")" = 4 ] || fail "pages-of: 4 pages"
pdfinfo -f 2 -l 2 "$tmp/among.pdf" | grep -q "^Page *2 size: *600 x 450 pts" || fail "pages-of: page 2 is the shapes page"

qpdf --encrypt secret owner 256 -- "$tmp/base.pdf" "$tmp/locked.pdf"
printf 'secret\n' > "$tmp/merge.pw"
"$quovpdf" --underlay "$tmp/locked.pdf" --merge-password-file "$tmp/merge.pw" -o "$tmp/unlocked.pdf"
checked "$tmp/unlocked.pdf"
"$quovpdf" --append-to "$tmp/locked.pdf" --merge-password secret -n 1 "$samples/report.emf" -o "$tmp/continued.pdf"
checked "$tmp/continued.pdf"
[ "$(pages "$tmp/continued.pdf")" = 2 ] || fail "encrypted append: 2 pages"
if "$quovpdf" --underlay "$tmp/locked.pdf" -o "$tmp/x.pdf" 2> "$tmp/err.txt"; then fail "no password: an error"; fi
grep -q "needs --merge-password" "$tmp/err.txt" || fail "no password: the hint"
if "$quovpdf" --underlay "$tmp/base.pdf" --pages-of "$tmp/base.pdf" -o "$tmp/x.pdf" 2> /dev/null; then fail "two merge files"; fi
