#!/usr/bin/env bash
# Runs every fuzz target for a while from a copy of its seed inputs, side by
# side, and fails if any of them finds something. The copy keeps the
# repository's seeds as they are; findings are kept in the build folder.
# Usage: fuzz/smoke.sh BUILD_DIR SECONDS TARGET...
set -u
build=$(cd "$1" && pwd)
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"

pids=()
for target in "$@"; do
  mkdir -p "$work/$target/corpus" "$work/$target/tmp"
  cp "$source_dir/corpus/$target/"* "$work/$target/corpus/"
  # The program's target changes into a scratch directory of its own, so
  # every path it is given is absolute, and its scratch lives in $work.
  (cd "$work/$target" && TMPDIR="$work/$target/tmp" "$build/fuzz/$target" \
     -max_total_time="$seconds" -timeout=10 -artifact_prefix="$work/$target/" \
     "$work/$target/corpus" >"$work/$target/log" 2>&1) &
  pids+=($!)
done

failed=0
for i in "${!pids[@]}"; do
  target=${*:i+1:1}
  if wait "${pids[$i]}"; then
    echo "$target: $(grep -Eo '^Done [0-9]+ runs in [0-9]+ second' "$work/$target/log" | tail -n 1)s, no findings"
  else
    failed=1
    mkdir -p "$findings"
    cp "$work/$target/"{crash,leak,timeout,oom,slow-unit}-* "$findings/" 2>/dev/null
    echo "$target: FINDING (input kept in $findings)"
    grep -E 'broken rule|ERROR|SUMMARY' "$work/$target/log" | head -n 5
  fi
done
exit $failed
