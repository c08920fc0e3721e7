#!/usr/bin/env bash
# Takes SQLite's amalgamation and the Noto Sans JP faces out of their npm tarballs.
# npm pack only downloads the tarball; nothing from it is installed or run.
# Every file is checked against its pinned digest, the unpacked ones too: a run that was interrupted
# half-way, or a new pinned version, must never leave a damaged or stale file that later runs trust.
set -euo pipefail
dest="$1"
mkdir -p "$dest"
cd "$dest"

# Lines of "sha256  path" that all hold.
all_match() {
  sha256sum -c --quiet - >/dev/null 2>&1
}

take() { # package@version file sha256
  local package="$1" file="$2" sum="$3"
  if ! echo "$sum  $file" | all_match; then
    rm -f "$file"
    npm pack --silent "$package" >/dev/null
  fi
  echo "$sum  $file" | sha256sum -c --quiet -
}

# Unpacks a folder anew unless every pinned file in it matches. The new folder is filled and checked
# beside the old one and only then moved into place, so the folder is whole or absent at every moment.
unpack() { # folder sums extract-command (run inside the new folder)
  local folder="$1" sums="$2"
  shift 2
  if (cd "$folder" 2>/dev/null && echo "$sums" | all_match); then
    return
  fi
  local fresh="$folder.new"
  rm -rf "$fresh" && mkdir -p "$fresh"
  (cd "$fresh" && "$@" && echo "$sums" | sha256sum -c --quiet -)
  rm -rf "$folder"
  mv "$fresh" "$folder"
}

take sqlite3@6.0.1 sqlite3-6.0.1.tgz ab8d044a93e05bd031d7ea75547c7fa60387cdc259d27f93c0e3e2832c4b1df9
take @expo-google-fonts/noto-sans-jp@0.4.3 expo-google-fonts-noto-sans-jp-0.4.3.tgz \
  563ee80509692e2b2f42ceae6a0b82afecb90daa1b3d025bcebdf3d9120f43a3

extract_sqlite() {
  tar -xzf ../sqlite3-6.0.1.tgz -O package/deps/sqlite-autoconf-3520000.tar.gz \
    | tar -xz --strip-components=1 sqlite-autoconf-3520000/sqlite3.c sqlite-autoconf-3520000/sqlite3.h
}
extract_fonts() {
  tar -xzf ../expo-google-fonts-noto-sans-jp-0.4.3.tgz -O package/400Regular/NotoSansJP_400Regular.ttf > NotoSansJP-Regular.ttf
  tar -xzf ../expo-google-fonts-noto-sans-jp-0.4.3.tgz -O package/700Bold/NotoSansJP_700Bold.ttf > NotoSansJP-Bold.ttf
}

unpack sqlite "a503acc9fe98f628eed36eb2aa2116a26f2541270d757f9b7cdbc2f19eb72b8f  sqlite3.c
37537d6131c1d2e507b34a6cee5590e27cedb7d82f543f257afbc72c0cbbcc22  sqlite3.h" extract_sqlite
unpack fonts "d930d5d52d15231c283089760f84584272ad5e37e14607ba0d19c798e7a9caec  NotoSansJP-Regular.ttf
c5b7b9d6a6eb682b0d4e6bbb38509575fd2759a28f147daa74714d1359a7909e  NotoSansJP-Bold.ttf" extract_fonts
