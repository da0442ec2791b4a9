#!/usr/bin/env bash
# Refreshes the operator's program folder from the build's one:
#   tools/install-program-folder.sh <build program folder>
# The program folder is $VESK_HOME, else $XDG_DATA_HOME/Vesk, else
# ~/.local/share/Vesk. It prints the folder it used.
#
# What happens to each file:
# - program files (the executable, VESK.HLP, pictures, sounds, menu files and
#   anything else the build puts in its folder that is not named below) are
#   copied over the installed ones whenever they differ;
# - templates the operator may edit (names matching OPERATOR_TEMPLATES) are
#   installed only when the program folder has none of that name;
# - the operator's files are never written: VESK.MDB (the log) and any other
#   .MDB (VESKNEW.MDB left by Compatta Database), SQLite's journals beside
#   them (VESK.MDB-journal, -wal, -shm), VESK.BAK, Log.ADI, printed PDFs,
#   EDI files.
#   A build folder may still hold such files from the time Vesk ran there:
#   they are not program files and are not copied (see the first start below);
# - VESK.MDB is created from the starter database VESK.MDB.starter (or taken
#   over from the build folder) only when the program folder has no VESK.MDB,
#   no VESK.BAK and no VESKNEW.MDB: a folder with one of those and no VESK.MDB
#   holds a compaction that was interrupted, and Vesk puts that copy of the
#   log back when it starts.
# File names are compared case-insensitively, as Vesk finds them.
# Files that only the program folder has (the operator's own pictures, files
# of programs no longer shipped) are left where they are.
set -euo pipefail

OPERATOR_FILES=('*.MDB' '*.MDB-*' '*.BAK' '*.ADI' '*.PDF' '*.EDI')
OPERATOR_TEMPLATES=('*.HTM' '*.HTML' '*.TXT')
STARTER='VESK.MDB.starter'

if [ $# -ne 1 ]; then
  echo "usage: $0 <build program folder>" >&2
  exit 2
fi
src=$1
dst=${VESK_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/Vesk}

if [ ! -f "$src/$STARTER" ] || [ ! -x "$src/vesk" ]; then
  echo "$src holds no built Vesk (vesk and $STARTER are missing)." >&2
  exit 1
fi
mkdir -p "$dst"

# True when name matches one of the patterns, ignoring case.
matches() {
  local name=$1; shift
  local p
  shopt -s nocasematch
  for p in "$@"; do
    # shellcheck disable=SC2053
    if [[ $name == $p ]]; then shopt -u nocasematch; return 0; fi
  done
  shopt -u nocasematch
  return 1
}

# The program folder's file at that relative path, its name in any case, or nothing.
existing() {
  local dir=$dst
  case $1 in */*) dir=$dst/${1%/*} ;; esac
  [ -d "$dir" ] || return 0
  find "$dir" -maxdepth 1 -type f -iname "${1##*/}" -print -quit
}

# Copies through a temporary name and a rename: a running vesk keeps its
# executable and a half-copied file never carries the real name.
put() {
  local from=$1 to=$2
  cp -p "$from" "$to.tmp.vesk-install"
  mv -f "$to.tmp.vesk-install" "$to"
}

# First start in this folder: the log and its files of a build folder where
# Vesk used to run come along, else the starter database.
if [ -z "$(existing VESK.MDB)" ]; then
  old=$(find "$src" -maxdepth 1 -type f -iname VESK.MDB -print -quit)
  left=$( { existing VESKNEW.MDB; existing VESK.BAK; } | tr '\n' ' ')
  if [ -n "$left" ]; then
    # An interrupted compaction: the log is one of these, not a new one.
    echo "No VESK.MDB in $dst, but a copy of the log is there: ${left% }." >&2
    echo "No log is installed: Vesk puts the newest whole copy back as VESK.MDB when it starts." >&2
  elif [ -n "$old" ]; then
    for f in "$src"/*; do
      [ -f "$f" ] || continue
      name=${f##*/}
      matches "$name" "${OPERATOR_FILES[@]}" || continue
      [ -n "$(existing "$name")" ] && continue
      cp -p "$f" "$dst/$name.tmp.vesk-install"
      mv -n "$dst/$name.tmp.vesk-install" "$dst/$name"
      rm -f "$dst/$name.tmp.vesk-install"
    done
    echo "Log taken over from $old (that copy is left where it is)." >&2
  else
    cp "$src/$STARTER" "$dst/VESK.MDB.tmp.vesk-install"
    chmod u+w "$dst/VESK.MDB.tmp.vesk-install"
    # -n: never over a VESK.MDB that appeared meanwhile.
    mv -n "$dst/VESK.MDB.tmp.vesk-install" "$dst/VESK.MDB"
    rm -f "$dst/VESK.MDB.tmp.vesk-install"
  fi
fi

while IFS= read -r -d '' f; do
  rel=${f#"$src"/}
  name=${rel##*/}
  [ "$rel" = "$STARTER" ] && continue
  matches "$name" "${OPERATOR_FILES[@]}" && continue
  installed=$(existing "$rel")
  if [ -z "$installed" ]; then
    mkdir -p "$(dirname "$dst/$rel")"
    put "$f" "$dst/$rel"
  elif ! matches "$name" "${OPERATOR_TEMPLATES[@]}" && ! cmp -s "$f" "$installed"; then
    put "$f" "$installed"
  fi
done < <(find "$src" -type f ! -name '*.tmp.vesk-install' -print0)

echo "$dst"
