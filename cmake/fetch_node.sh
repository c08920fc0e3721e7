#!/usr/bin/env bash
# Takes a pinned Node.js and npm out of their npm tarballs into DEST/node, for a machine whose own
# Node.js or npm is missing or too old to build the page. The layout is Node.js's own: bin/node, npm
# under lib/node_modules, and bin/npm and bin/npx linked to npm's scripts, which run the node on the
# PATH (scripts/node-path puts this bin/ first).
# With --check, it takes nothing and only answers whether DEST/node is whole: scripts/node-path asks
# this before it runs anything from there. Every file of the tree is pinned: bin/node's digest below,
# npm's in npm-<version>.sha256 beside this script, made from the checked tarball with
#   find lib -type f | LC_ALL=C sort | xargs -d '\n' sha256sum
# in a fresh tree.
set -euo pipefail
check_only=false
if [ "${1-}" = --check ]; then
  check_only=true
  shift
fi
dest="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/npm_tarballs.sh"

node_version=22.24.0
npm_version=10.9.11
case "$(uname -m)" in
  x86_64)
    platform=x64
    tarball_sum=07ebc87361493759de7fe96cffa882d47ac62570085e912c6e6bda3ac66a7411
    node_sum=72e21d4997cdf1d1b4046a02d2d8556a5efae6d1d734d077674bc6b1e83a117e ;;
  aarch64)
    platform=arm64
    tarball_sum=8958ec916c5bdc12d604382e044aaae76c174ce5bf4daf7774f09790f211dcca
    node_sum=1c6d564647e74cc38562d7d7b163a7bd81261a67a2adbe2b535129f0b560a7a4 ;;
  *)
    if ! $check_only; then
      echo "Node.js 20.19 or later with npm 10 or later is needed to build the page, and none is provided for this machine ($(uname -m)): put them on the PATH." >&2
    fi
    exit 1 ;;
esac

sums="$node_sum  bin/node
8e5f6f3429f8cdbe693cdc29904e9d5a7b127a494bd15c804bd54c7403bfcbe7  bin/npm
237adf8f3747cad8b9b62fcfd0d9c8d509a64e550337707f55100afcb79e8900  bin/npx
$(cat "$here/npm-$npm_version.sha256")"

if $check_only; then
  is_whole "$dest/node" "$sums"
  exit
fi

extract_node() { # folder
  take "node-linux-$platform" "$node_version" "$tarball_sum"
  take npm "$npm_version" 3ffefbb855a4fe1789b2bb94b529a3e8cd2f16b2a8b87cdef4c0a3c2085983ff
  tar -xzf "node-linux-$platform-$node_version.tgz" -C "$1" --strip-components=1 package/bin/node
  mkdir -p "$1/lib/node_modules/npm"
  tar -xzf "npm-$npm_version.tgz" -C "$1/lib/node_modules/npm" --strip-components=1
  ln -s ../lib/node_modules/npm/bin/npm-cli.js "$1/bin/npm"
  ln -s ../lib/node_modules/npm/bin/npx-cli.js "$1/bin/npx"
}

mkdir -p "$dest"
cd "$dest"
unpack node "$sums" extract_node
