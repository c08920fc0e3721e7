#!/usr/bin/env bash
# scripts/node-path chooses the page's Node.js and npm without running anything from .deps/node that
# has not passed its pinned digests. Here .deps/node holds a planted node and npm that leave a mark
# when run, and the pinned folder is already first on the PATH, as an earlier choice leaves it. For
# each set of machine tools (stand-ins that answer the version checks), node-path must choose the
# machine's tools or refuse with a sentence, and the mark must never appear.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

root="$work/root"
mkdir -p "$root/scripts" "$root/cmake" "$root/.deps/node/bin" "$work/tools"
cp "$source_dir/scripts/node-path" "$root/scripts/"
cp "$source_dir/cmake/fetch_node.sh" "$source_dir/cmake/npm_tarballs.sh" "$root/cmake/"
mark="$work/planted-ran"
for tool in node npm; do
  printf '#!/bin/sh\necho %s >> "%s"\necho 99.0.0\n' "$tool" "$mark" > "$root/.deps/node/bin/$tool"
  chmod +x "$root/.deps/node/bin/$tool"
done
# Only what the choice needs besides Node.js: none of the machine's Node.js or npm.
for tool in bash realpath dirname cat find sort cut sha256sum uname xargs; do
  ln -s "$(command -v "$tool")" "$work/tools/$tool"
done

failures=0
# case name | machine node: the exit code of its version check, a link to the pinned one, or none |
# machine npm: its version, a link to the pinned one, or none | expected choice: machine or refused
while IFS='|' read -r name node npm expected; do
  bin="$work/machine-$name"
  mkdir -p "$bin"
  case "$node" in
    none) ;;
    link) ln -s "$root/.deps/node/bin/node" "$bin/node" ;;
    *) printf '#!/bin/sh\nexit %s\n' "$node" > "$bin/node" ;;
  esac
  case "$npm" in
    none) ;;
    link) ln -s "$root/.deps/node/bin/npm" "$bin/npm" ;;
    *) printf '#!/bin/sh\necho %s\n' "$npm" > "$bin/npm" ;;
  esac
  chmod -R +x "$bin"
  set +e
  output="$(env -i PATH="$root/.deps/node/bin:$bin:$work/tools" \
    bash -c '. "$0" && command -v node' "$root/scripts/node-path" 2>&1)"
  status=$?
  set -e
  case "$expected" in
    machine) [ "$status" -eq 0 ] && [ "$output" = "$bin/node" ] ;;
    refused) [ "$status" -ne 0 ] && [[ "$output" == *"run scripts/setup"* ]] ;;
  esac || {
    echo "FAIL $name: expected $expected, got status $status: $output"
    failures=$((failures + 1))
  }
  if [ -e "$mark" ]; then
    echo "FAIL $name: the planted $(tr '\n' ' ' < "$mark")in .deps/node ran"
    rm -f "$mark"
    failures=$((failures + 1))
  fi
done <<'CASES'
new node and npm|0|10.8.2|machine
new node without npm|0|none|refused
new node with an old npm|0|9.9.0|refused
old node with npm|1|10.8.2|refused
no node|none|none|refused
node linked to the pinned one|link|10.8.2|refused
npm linked to the pinned one|0|link|refused
CASES
exit "$failures"
