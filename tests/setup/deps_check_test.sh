#!/usr/bin/env bash
# scripts/build compiles the SQLite and font folders of .deps only when they have passed their pinned
# digests. Here .deps holds the real folders (given as the first argument), whole or with one file
# changed, added or gone, and a stand-in cmake leaves a mark when run: the build must run it only
# for whole folders, and otherwise stop with a sentence, before cmake.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
real_deps="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tools"
mark="$work/cmake-ran"
printf '#!/bin/sh\necho ran >> "%s"\n' "$mark" > "$work/tools/cmake"
chmod +x "$work/tools/cmake"

failures=0
# case name | a change to .deps, run in it | expected: built or refused
while IFS='|' read -r name change expected; do
  root="$work/${name// /-}"
  mkdir -p "$root/scripts" "$root/cmake" "$root/.deps"
  cp "$source_dir/scripts/build" "$root/scripts/"
  cp "$source_dir/cmake/fetch_deps.sh" "$source_dir/cmake/npm_tarballs.sh" "$root/cmake/"
  cp -r "$real_deps/sqlite" "$real_deps/fonts" "$root/.deps/"
  (cd "$root/.deps" && eval "$change")
  set +e
  output="$(PATH="$work/tools:$PATH" "$root/scripts/build" 2>&1)"
  status=$?
  set -e
  case "$expected" in
    built) [ "$status" -eq 0 ] && [ -e "$mark" ] ;;
    refused) [ "$status" -ne 0 ] && [ ! -e "$mark" ] && [[ "$output" == *"run scripts/setup"* ]] ;;
  esac || {
    echo "FAIL $name: expected $expected, got status $status$([ -e "$mark" ] && echo ', cmake ran'): $output"
    failures=$((failures + 1))
  }
  rm -rf "$mark" "$root"
done <<'CASES'
whole folders|true|built
a changed sqlite3.c|echo '/* added */' >> sqlite/sqlite3.c|refused
a file added beside sqlite3.c|echo 'int added;' > sqlite/added.c|refused
a font gone|rm fonts/NotoSansJP-Bold.ttf|refused
no sqlite folder|rm -r sqlite|refused
CASES
# A count as the status would wrap to 0 at 256 failures.
exit $((failures > 0))
