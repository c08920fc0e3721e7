#!/usr/bin/env bash
# scripts/node-path chooses the page's Node.js and npm without running anything from .deps/node that
# has not passed its pinned digests. Here .deps/node holds a planted node and npm that leave a mark
# when run, and the pinned folder is already first on the PATH, as an earlier choice leaves it; every
# case runs once with .deps a folder and once with .deps a link to a folder elsewhere, the pinned
# folder on the PATH spelled through the link. For each set of machine tools (stand-ins that answer
# the version checks), node-path must choose the machine's tools, or pass them over with a sentence
# that says why (refusing, or taking the pinned ones with --take), and the mark must never appear.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mark="$work/planted-ran"
plant_root() { # root, folder that holds its .deps/node
  mkdir -p "$1/scripts" "$1/cmake" "$2/node/bin"
  cp "$source_dir/scripts/node-path" "$1/scripts/"
  cp "$source_dir/cmake/fetch_node.sh" "$source_dir/cmake/npm_tarballs.sh" "$1/cmake/"
  for tool in node npm; do
    printf '#!/bin/sh\necho %s >> "%s"\necho 99.0.0\n' "$tool" "$mark" > "$2/node/bin/$tool"
    chmod +x "$2/node/bin/$tool"
  done
}
plant_root "$work/folder" "$work/folder/.deps"
plant_root "$work/link" "$work/elsewhere"
ln -s "$work/elsewhere" "$work/link/.deps"

# Only what the choice needs besides Node.js: none of the machine's Node.js or npm, and no curl, so
# that taking the pinned ones stops before any download.
mkdir "$work/tools"
for tool in bash realpath dirname cat find sort cut sha256sum uname xargs; do
  ln -s "$(command -v "$tool")" "$work/tools/$tool"
done

failures=0
# case name | machine node: its version, a link to the pinned one, or none | machine npm: its
# version, a link to the pinned one, or none | expected choice: machine, refused, or taken (with
# --take) | a pattern that node-path's words must match when it passes the machine's tools over
while IFS='|' read -r name node npm expected said; do
  for root in "$work/folder" "$work/link"; do
    bin="$work/machine-${root##*/}-${name// /-}"
    mkdir -p "$bin"
    case "$node" in
      none) ;;
      link) ln -s "$root/.deps/node/bin/node" "$bin/node" ;;
      *) printf '#!/bin/sh\necho v%s\n' "$node" > "$bin/node" ;;
    esac
    case "$npm" in
      none) ;;
      link) ln -s "$root/.deps/node/bin/npm" "$bin/npm" ;;
      *) printf '#!/bin/sh\necho %s\n' "$npm" > "$bin/npm" ;;
    esac
    chmod -R +x "$bin"
    take=""
    [ "$expected" != taken ] || take=--take
    set +e
    output="$(env -i PATH="$root/.deps/node/bin:$bin:$work/tools" \
      bash -c 'set -euo pipefail; . "$0" "$1" && command -v node' "$root/scripts/node-path" "$take" 2>&1)"
    status=$?
    set -e
    # shellcheck disable=SC2053 # the said column is a pattern
    case "$expected" in
      machine) [ "$status" -eq 0 ] && [ "$output" = "$bin/node" ] ;;
      refused) [ "$status" -ne 0 ] && [[ "$output" == *"run scripts/setup"* && "$output" == $said ]] ;;
      taken) [[ "$output" == *"is taken into"* && "$output" == $said ]] ;;
    esac || {
      echo "FAIL $name (.deps a ${root##*/}): expected $expected, got status $status: $output"
      failures=$((failures + 1))
    }
    if [ -e "$mark" ]; then
      echo "FAIL $name (.deps a ${root##*/}): the planted $(tr '\n' ' ' < "$mark")in .deps/node ran"
      rm -f "$mark"
      failures=$((failures + 1))
    fi
  done
done <<'CASES'
node 20.19 and npm 10|20.19.0|10.8.2|machine|
node 22.13 and npm 10|22.13.0|10.9.2|machine|
node 24 and npm 11|24.1.0|11.3.0|machine|
node 22.11 and npm 10|22.11.0|10.9.0|refused|*22.11.0*not one the page*^22.13.0*
node 21 and npm 10|21.7.3|10.5.0|refused|*21.7.3*not one the page*
node 20.18 and npm 10|20.18.3|10.8.2|refused|*20.18.3*too old*^20.19.0*
node 18 and npm 9|18.19.0|9.2.0|refused|*18.19.0*too old*
node 22.11 and npm 10, taking the pinned one|22.11.0|10.9.0|taken|*22.11.0*not one the page*install a Node.js*
new node without npm|22.13.0|none|refused|*22.13.0*no npm*install a Node.js*
new node with an old npm|22.13.0|9.9.0|refused|*npm 9.9.0*older than 10*
no node|none|none|refused|*no Node.js*
node linked to the pinned one|link|10.8.2|refused|*leads into*
npm linked to the pinned one|22.13.0|link|refused|*leads into*
CASES
# A count as the status would wrap to 0 at 256 failures.
exit $((failures > 0))
