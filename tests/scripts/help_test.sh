#!/usr/bin/env bash
# --help of each script prints its usage and does nothing else: run on a copy of scripts/ alone,
# it exits 0 and leaves the tree as it was (no setup.log, no build folder, no dist/).
set -uo pipefail
source_root=$1
work=$(mktemp -d /tmp/frhelp-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
for script in test package demo; do
  tree=$work/$script
  mkdir -p "$tree"
  cp -r "$source_root/scripts" "$tree/"
  before=$(cd "$tree" && find . | sort)
  if ! out=$(bash "$tree/scripts/$script" --help 2>&1); then
    echo "FAIL: scripts/$script --help exits non-zero: $out"; failures=$((failures + 1))
  fi
  grep -q "^usage: scripts/$script" <<<"$out" || { echo "FAIL: scripts/$script --help prints no usage"; failures=$((failures + 1)); }
  after=$(cd "$tree" && find . | sort)
  if [ "$before" != "$after" ]; then
    echo "FAIL: scripts/$script --help changed the tree:"; diff <(echo "$before") <(echo "$after")
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo PASS
exit "$failures"
