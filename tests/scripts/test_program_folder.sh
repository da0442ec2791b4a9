#!/usr/bin/env bash
# The program folder refresh keeps the operator's log and files across
# rebuilds: test_program_folder.sh <install script> <build program folder>
#                                  <makedb> <seed folder>
set -euo pipefail
install=$1 built=$2 makedb=$3 seed=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
sum() { sha256sum "$1" | cut -d' ' -f1; }
# Debian's python3 (with its sqlite3 module) rather than a slower wrapper on PATH.
py=/usr/bin/python3
[ -x "$py" ] || py=python3

# A QSO in a log, read back through SQLite.
add_qso() {
  "$py" - "$1" "$2" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT INTO Log (DataQso, Call, Banda) VALUES ('2024-05-01 10:00:00', ?, '2m')", (sys.argv[2],))
db.commit()
PY
}
has_qso() {
  "$py" - "$1" "$2" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
n = db.execute("SELECT count(*) FROM Log WHERE Call = ?", (sys.argv[2],)).fetchone()[0]
sys.exit(0 if n == 1 else 1)
PY
}

# A build folder of our own: the built program, starter database and help,
# plus a template and a picture in a subfolder.
build=$tmp/build
mkdir -p "$build/mappe"
cp -p "$built/vesk" "$built/VESK.MDB.starter" "$built/VESK.HLP" "$build/"
echo '<html>modello</html>' > "$build/Pagina.htm"
echo 'GIF89a' > "$build/mappe/italia.gif"

export HOME=$tmp/home XDG_DATA_HOME=$tmp/xdg
unset VESK_HOME
folder=$XDG_DATA_HOME/Vesk

# Bad input: no built program, nothing installed.
mkdir "$tmp/empty"
if "$install" "$tmp/empty" >/dev/null 2>&1; then fail "installed from a folder without a build"; fi
[ ! -e "$folder" ] || fail "a failed install created $folder"

# First start: program files and a log made from the starter database.
[ "$("$install" "$build")" = "$folder" ] || fail "program folder is not \$XDG_DATA_HOME/Vesk"
cmp -s "$build/VESK.MDB.starter" "$folder/VESK.MDB" || fail "VESK.MDB is not the starter database"
[ -x "$folder/vesk" ] || fail "executable not installed"
for f in VESK.HLP Pagina.htm mappe/italia.gif; do cmp -s "$build/$f" "$folder/$f" || fail "$f not installed"; done
[ ! -e "$folder/VESK.MDB.starter" ] || fail "starter database copied into the program folder"
unset XDG_DATA_HOME
[ "$("$install" "$build")" = "$HOME/.local/share/Vesk" ] || fail "default folder is not ~/.local/share/Vesk"
export XDG_DATA_HOME=$tmp/xdg

# The operator works: a QSO, a backup, an export, a print, an EDI file, an edited template.
add_qso "$folder/VESK.MDB" IK2ZZZ
for f in VESK.BAK Log.ADI StampaQsl.pdf I2XYZ.edi; do echo "operatore $f" > "$folder/$f"; done
echo '<html>mio</html>' > "$folder/Pagina.htm"
declare -A before
for f in VESK.MDB VESK.BAK Log.ADI StampaQsl.pdf I2XYZ.edi Pagina.htm; do before[$f]=$(sum "$folder/$f"); done

# A rebuild: a newer starter database, new help, a new template, and the
# files an earlier run left in the build folder itself.
"$makedb" "$seed" "$build/VESK.MDB.starter"
touch "$build/VESK.MDB.starter"
echo '<html>nuovo aiuto</html>' > "$build/VESK.HLP"
echo '<html>modello 2</html>' > "$build/Pagina.htm"
echo '<html>altro</html>' > "$build/Nuova.htm"
cp "$build/VESK.MDB.starter" "$build/vesk.mdb"
for f in VESK.BAK LOG.ADI StampaQsl.PDF VESK.MDB-journal; do echo "vecchio $f" > "$build/$f"; done
"$install" "$build" >/dev/null

has_qso "$folder/VESK.MDB" IK2ZZZ || fail "the QSO is gone after a rebuild"
for f in "${!before[@]}"; do [ "$(sum "$folder/$f")" = "${before[$f]}" ] || fail "$f changed by a rebuild"; done
cmp -s "$build/VESK.HLP" "$folder/VESK.HLP" || fail "help not refreshed"
cmp -s "$build/Nuova.htm" "$folder/Nuova.htm" || fail "new template not installed"
[ -z "$(find "$folder" -name '*.tmp.vesk-install')" ] || fail "temporary files left"
[ "$(find "$folder" -maxdepth 1 -iname VESK.MDB | wc -l)" -eq 1 ] || fail "a second log appeared"
[ ! -e "$folder/VESK.MDB-journal" ] || fail "a journal left in the build folder was installed beside the log"

# VESK_HOME wins over XDG_DATA_HOME.
[ "$(VESK_HOME=$tmp/other "$install" "$build" 2>/dev/null)" = "$tmp/other" ] || fail "VESK_HOME ignored"
[ -x "$tmp/other/vesk" ] && [ -n "$(find "$tmp/other" -maxdepth 1 -iname VESK.MDB)" ] || fail "nothing installed in VESK_HOME"
[ "$(sum "$folder/VESK.MDB")" = "${before[VESK.MDB]}" ] || fail "VESK_HOME install touched the XDG folder"

# A log kept in the build folder by earlier versions moves with its files to a new program folder.
add_qso "$build/vesk.mdb" I1OLD
VESK_HOME=$tmp/taken "$install" "$build" >/dev/null 2>&1
has_qso "$tmp/taken/vesk.mdb" I1OLD || fail "log in the build folder not taken over"
has_qso "$build/vesk.mdb" I1OLD || fail "log in the build folder not left in place"
[ "$(cat "$tmp/taken/LOG.ADI")" = "vecchio LOG.ADI" ] || fail "export in the build folder not taken over"
# An interrupted compaction left the log as VESK.BAK or VESKNEW.MDB and no
# VESK.MDB: no empty log is put beside it, and the script says what it found.
for left in VESK.BAK VESKNEW.MDB vesk.bak; do
  cut=$tmp/cut-$left
  mkdir -p "$cut"
  cp "$folder/VESK.MDB" "$cut/$left"
  VESK_HOME=$cut "$install" "$build" >/dev/null 2>"$tmp/said"
  [ -z "$(find "$cut" -maxdepth 1 -iname VESK.MDB)" ] || fail "starter installed beside $left"
  has_qso "$cut/$left" IK2ZZZ || fail "$left changed by the install"
  grep -q "$left" "$tmp/said" || fail "the install did not name $left"
  [ -x "$cut/vesk" ] || fail "program not installed beside $left"
done

echo "program folder: ok"
