#!/usr/bin/env bash
# Takes a pinned Node.js and npm out of their npm tarballs into DEST/node, for a machine whose own
# Node.js or npm is missing or too old to build the page. The layout is Node.js's own: bin/node, npm
# under lib/node_modules, and bin/npm and bin/npx linked to npm's scripts, which run the node on the
# PATH (scripts/node-path puts this bin/ first).
# With --check, it takes nothing and only answers whether DEST/node is whole: scripts/node-path asks
# this before it runs anything from there. The whole tree is pinned by one digest a platform (see
# `listing` in npm_tarballs.sh), made in a tree unpacked from the checked tarballs with
#   (cd node && find . ! -type d -printf '%P\0' | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum)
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
    tree_sum=487a9162b9cc4601cc5949748cc9fbe33663e1d85c6180b55471a5459a476341 ;;
  aarch64)
    platform=arm64
    tarball_sum=8958ec916c5bdc12d604382e044aaae76c174ce5bf4daf7774f09790f211dcca
    tree_sum=21e5ffb68214971cbe31bf998c2d78c8aabba5f89c6b47d8bf4ed542521402bd ;;
  *)
    if ! $check_only; then
      echo "No pinned Node.js is provided for this machine ($(uname -m)): install a Node.js the page accepts, with npm 10 or later, and put it first on the PATH." >&2
    fi
    exit 1 ;;
esac

if $check_only; then
  is_whole "$dest/node" "$tree_sum"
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
unpack node "$tree_sum" extract_node
