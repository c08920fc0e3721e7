#!/usr/bin/env bash
# Takes a pinned Node.js and npm out of their npm tarballs into DEST/node, for a machine whose own
# Node.js is missing or too old to build the page. The layout is Node.js's own: bin/node, npm under
# lib/node_modules, and bin/npm and bin/npx linked to npm's scripts, which run the node on the PATH
# (scripts/node-path puts this bin/ first).
set -euo pipefail
dest="$1"
. "$(dirname "$0")/npm_tarballs.sh"
mkdir -p "$dest"
cd "$dest"

node_version=22.24.0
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
    echo "Node.js 20.19 or later is needed to build the page, and none is provided for this machine ($(uname -m)): put one on the PATH." >&2
    exit 1 ;;
esac

take "node-linux-$platform" "$node_version" "$tarball_sum"
take npm 10.9.11 3ffefbb855a4fe1789b2bb94b529a3e8cd2f16b2a8b87cdef4c0a3c2085983ff

extract_node() {
  tar -xzf "../node-linux-$platform-$node_version.tgz" --strip-components=1 package/bin/node
  mkdir -p lib/node_modules/npm
  tar -xzf ../npm-10.9.11.tgz -C lib/node_modules/npm --strip-components=1
  ln -s ../lib/node_modules/npm/bin/npm-cli.js bin/npm
  ln -s ../lib/node_modules/npm/bin/npx-cli.js bin/npx
}

unpack node "$node_sum  bin/node
d0ecff64b762579c16cb51b9cc8d37e93950e0e9e37e05862efc679fe5bcf313  lib/node_modules/npm/package.json
8e5f6f3429f8cdbe693cdc29904e9d5a7b127a494bd15c804bd54c7403bfcbe7  bin/npm
237adf8f3747cad8b9b62fcfd0d9c8d509a64e550337707f55100afcb79e8900  bin/npx" extract_node
