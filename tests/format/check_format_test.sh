#!/usr/bin/env bash
# Makes a git tree with the project's .clang-format, .editorconfig and scripts/check-format and one
# file per case, then checks that the check names exactly the files at fault and that --fix
# leaves only the faults clang-format does not mend.
set -uo pipefail
source_root=$1
work=$(mktemp -d /tmp/frformat-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/src" "$work/web" "$work/fuzz/corpus/x" "$work/tests/comtrade/data"
cp "$source_root/.clang-format" "$source_root/.editorconfig" "$work/"
cp "$source_root/scripts/check-format" "$work/scripts/"
cd "$work" || exit 1

# JavaScript lines of 120 characters (the .editorconfig width, counted in characters, not bytes)
# and of 121.
js_at_width="// $(printf 'é%.0s' $(seq 117))"
js_over_width="// $(printf 'x%.0s' $(seq 118))"

# file|content (printf format)|expected in the check's output, or "-" for no mention
cases=(
  'src/tidy.cpp|int Twice(int n) { return 2 * n; }\n|-'
  'src/untidy.cpp|int  Twice( int n ){return 2*n;}\n|src/untidy.cpp: clang-format would change 1 lines'
  'src/wide.cpp|int Weigh(int nFirstWeight, int nSecondWeight, int nThirdWeight, int nFourthWeight, int nFifthWeight, int nSixthWeight);\n|-'  # 120 columns, the house width
  'src/untidy.h|#pragma once\nstruct  S {int a;};\n|src/untidy.h: clang-format would change 1 lines'
  'web/tidy.js|export const kLimit = 3;\n|-'
  'web/spaced.mjs|export  const kLimit=3 ;\n|-'  # the page keeps the style it is written in
  'web/blank.mjs|export const kLimit = 3;  \n|web/blank.mjs: trailing blanks on line 1'
  "web/at_width.js|export const kLimit = 3;\\n${js_at_width}\\n|-"
  "web/over_width.mjs|export const kLimit = 3;\\n${js_over_width}\\n|web/over_width.mjs: lines over 120 characters: 2"
  'notes.txt|no newline at the end|notes.txt: no newline at the end'
  'web/app.css|body {\n  margin: 0;  \n}\n|web/app.css: trailing blanks on line 2'
  'web/index.html|<p>\n\tindented by a tab</p>\n|web/index.html: a tab on line 2'
  'fuzz/corpus/x/raw|\tfuzz input  |-'
  'tests/comtrade/data/rec.cfg|S,D,1999\r\n\t|-'
  'image.bin|\0\1\2  \n\0|-'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file content expected <<<"$entry"
  printf "$content" >"$file"
done
git init -q . && git add . && git -c user.name=t -c user.email=t@t commit -qm cases
printf 'int  Later( ){}\n' >src/untracked.cpp  # a new file, not yet added, is checked too

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

output=$(bash scripts/check-format 2>&1); status=$?
[ $status -ne 0 ] || fail "the check passed a tree with faults"
for entry in "${cases[@]}"; do
  IFS='|' read -r file content expected <<<"$entry"
  if [ "$expected" = - ]; then
    grep -qF "$file" <<<"$output" && fail "$file is named: $(grep -F "$file" <<<"$output")"
  else
    grep -qxF "check-format: $expected" <<<"$output" || fail "no \"$expected\" in:
$output"
  fi
done
grep -qF 'src/untracked.cpp: clang-format would change' <<<"$output" || fail "the new file is not checked"

bash scripts/check-format --fix >/dev/null
output=$(bash scripts/check-format 2>&1)
grep -q 'clang-format would change' <<<"$output" && fail "--fix left files to format:
$output"
for fault in 'notes.txt: no newline' 'web/app.css: trailing blanks' 'web/index.html: a tab' 'web/over_width.mjs: lines'; do
  grep -qF "$fault" <<<"$output" || fail "after --fix, \"$fault\" is no longer reported"
done

if [ $failures -gt 0 ]; then echo "$failures failures"; exit 1; fi
echo "check-format: every case as expected"
