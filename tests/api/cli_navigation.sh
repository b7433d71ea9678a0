#!/usr/bin/env bash
# The converter's bookmarks and open script, read back by mupdf and qpdf:
#   cli_navigation.sh QUOVPDF SAMPLES_DIR SCRATCH_DIR
set -euo pipefail
quovpdf=$1 samples=$2 tmp=$3
mkdir -p "$tmp"
fail() { echo "FAIL: $*" >&2; exit 1; }

# One bookmark per page, titled by the file name, the outline shown on opening.
"$quovpdf" --bookmarks "$samples/report.emf" "$samples/shapes.emf" -o "$tmp/marks.pdf"
qpdf --check "$tmp/marks.pdf" > /dev/null
outline=$(mutool show "$tmp/marks.pdf" outline)
[ "$outline" = $'|\t"report"\t#page=1&view=Fit\n|\t"shapes"\t#page=2&view=Fit' ] || fail "outline: $outline"
[ "$(mutool show "$tmp/marks.pdf" Root/PageMode)" = "/UseOutlines" ] || fail "page mode"

# Titles from a file (UTF-8, a missing line falls back to the file name), a script on opening,
# and a page mode given by the user stays.
printf 'Pr\xc3\xa9face\n' > "$tmp/titles.txt"
printf 'app.alert("(ready)");' > "$tmp/open.js"
"$quovpdf" --bookmark-titles "$tmp/titles.txt" --open-script "$tmp/open.js" --page-mode none \
  "$samples/shapes.emf" "$samples/shapes.emf" -o "$tmp/titled.pdf"
qpdf --check "$tmp/titled.pdf" > /dev/null
outline=$(mutool show "$tmp/titled.pdf" outline)
[ "$outline" = $'|\t"Pr\xc3\xa9face"\t#page=1&view=Fit\n|\t"shapes"\t#page=2&view=Fit' ] || fail "titles: $outline"
[ "$(mutool show "$tmp/titled.pdf" Root/OpenAction/S)" = "/JavaScript" ] || fail "open action"
[ "$(mutool show "$tmp/titled.pdf" Root/OpenAction/JS)" = '(app.alert\("\(ready\)"\);)' ] || fail "script"
[ "$(mutool show "$tmp/titled.pdf" Root/PageMode)" = "/UseNone" ] || fail "page mode given"

# Empty pages are numbered; an unreadable file is reported.
"$quovpdf" -b -n 2 -o "$tmp/empty.pdf"
[ "$(mutool show "$tmp/empty.pdf" outline)" = $'|\t"Page 1"\t#page=1&view=Fit\n|\t"Page 2"\t#page=2&view=Fit' ] || fail "numbered"
if "$quovpdf" --open-script "$tmp/missing.js" -o "$tmp/x.pdf" 2> "$tmp/err.txt"; then fail "missing script"; fi
grep -q "cannot read $tmp/missing.js" "$tmp/err.txt" || fail "message"
