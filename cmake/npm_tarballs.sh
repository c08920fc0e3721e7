# Sourced by the fetch scripts: takes pinned packages out of the npm registry as tarballs. curl only
# downloads them; nothing from a tarball is installed or run, and no npm is needed, so the same way
# also brings the Node.js and npm that a machine without them uses.
# Everything is checked against a pinned digest: each tarball, and each unpacked folder as a whole,
# the name and content of every file in it, so it may hold no file beyond the pinned ones. A run that was interrupted half-way, or a
# new pinned version, must never leave a damaged, stale or added file that later runs trust. A folder
# that is whole is used as it is, without its tarball, so a second set-up needs no network.

registry=https://registry.npmjs.org

# Lines of "sha256  path" that all hold.
all_match() {
  sha256sum -c --quiet --strict - >/dev/null 2>&1
}

# The "sha256  path" line of every file below the current folder (links read as what they lead
# to), sorted by path: both the names and the contents of a tree.
listing() {
  find . ! -type d -printf '%P\0' | LC_ALL=C sort -z | xargs -0 -r sha256sum
}

# The digest that pins a tree: that of its listing. Given "sha256  path" lines, the digest the
# listing of a tree holding exactly those files has.
digest_of_lines() { # lines
  echo "$1" | LC_ALL=C sort -k 2 | sha256sum | cut -c1-64
}

# Whether the folder holds exactly the pinned files, each with its pinned content.
is_whole() { # folder digest
  [ -d "$1" ] && [ "$(cd "$1" && listing | sha256sum | cut -c1-64)" = "$2" ]
}

# The file a package's tarball is kept in: "@scope/name" becomes "scope-name", as npm pack names it.
tarball() { # package version
  local name="${1#@}"
  echo "${name//\//-}-$2.tgz"
}

# Downloads the tarball into the current folder unless the one there already matches. A download is
# checked under a temporary name and only then takes the tarball's name.
take() { # package version sha256
  local package="$1" version="$2" sum="$3"
  local file url
  file="$(tarball "$package" "$version")"
  url="$registry/$package/-/${package##*/}-$version.tgz"
  if echo "$sum  $file" | all_match; then
    return
  fi
  if ! curl -fsSL -o "$file.part" "$url"; then
    rm -f "$file.part"
    echo "Could not download $file from $url. The first set-up, and one that replaces a missing or damaged file, downloads it and needs the network: connect this machine to the internet and run the set-up again." >&2
    return 1
  fi
  if ! echo "$sum  $file.part" | all_match; then
    rm -f "$file.part"
    echo "The file $file downloaded from $url is not the pinned one: its SHA-256 digest differs from $sum. It was not used; run the set-up again, and if this repeats, the registry or the way to it serves another file than the pinned one." >&2
    return 1
  fi
  mv "$file.part" "$file"
}

# Unpacks a folder anew unless it is whole. The extract command (given the new folder's path, run in
# the current folder, where it may take its tarballs) fills a new folder beside the old one, which is
# checked and only then moved into place, so the folder is whole or absent at every moment.
unpack() { # folder digest extract-command
  local folder="$1" digest="$2"
  shift 2
  if is_whole "$folder" "$digest"; then
    return
  fi
  local fresh="$folder.new"
  rm -rf "$fresh" && mkdir -p "$fresh"
  "$@" "$fresh"
  if ! is_whole "$fresh" "$digest"; then
    echo "The files unpacked into $PWD/$fresh do not match their pinned SHA-256 digests, so they were not put in place. Run the set-up again; if this repeats, the pinned digests in cmake/ do not fit the tarballs." >&2
    return 1
  fi
  rm -rf "$folder"
  mv "$fresh" "$folder"
}
