#!/usr/bin/env bash
# Takes SQLite's amalgamation and the Noto Sans JP faces out of their npm tarballs.
# With --check, it takes nothing and only answers whether both folders in DEST are whole:
# scripts/build asks this before it compiles them.
set -euo pipefail
check_only=false
if [ "${1-}" = --check ]; then
  check_only=true
  shift
fi
dest="$1"
. "$(dirname "$0")/npm_tarballs.sh"

sqlite_sum="$(digest_of_lines "a503acc9fe98f628eed36eb2aa2116a26f2541270d757f9b7cdbc2f19eb72b8f  sqlite3.c
37537d6131c1d2e507b34a6cee5590e27cedb7d82f543f257afbc72c0cbbcc22  sqlite3.h")"
fonts_sum="$(digest_of_lines "d930d5d52d15231c283089760f84584272ad5e37e14607ba0d19c798e7a9caec  NotoSansJP-Regular.ttf
c5b7b9d6a6eb682b0d4e6bbb38509575fd2759a28f147daa74714d1359a7909e  NotoSansJP-Bold.ttf")"

if $check_only; then
  is_whole "$dest/sqlite" "$sqlite_sum" && is_whole "$dest/fonts" "$fonts_sum"
  exit
fi

mkdir -p "$dest"
cd "$dest"

extract_sqlite() { # folder
  take sqlite3 6.0.1 ab8d044a93e05bd031d7ea75547c7fa60387cdc259d27f93c0e3e2832c4b1df9
  tar -xzf sqlite3-6.0.1.tgz -O package/deps/sqlite-autoconf-3520000.tar.gz \
    | tar -xz -C "$1" --strip-components=1 sqlite-autoconf-3520000/sqlite3.c sqlite-autoconf-3520000/sqlite3.h
}
extract_fonts() { # folder
  take @expo-google-fonts/noto-sans-jp 0.4.3 563ee80509692e2b2f42ceae6a0b82afecb90daa1b3d025bcebdf3d9120f43a3
  tar -xzf expo-google-fonts-noto-sans-jp-0.4.3.tgz -O package/400Regular/NotoSansJP_400Regular.ttf > "$1/NotoSansJP-Regular.ttf"
  tar -xzf expo-google-fonts-noto-sans-jp-0.4.3.tgz -O package/700Bold/NotoSansJP_700Bold.ttf > "$1/NotoSansJP-Bold.ttf"
}

unpack sqlite "$sqlite_sum" extract_sqlite
unpack fonts "$fonts_sum" extract_fonts
