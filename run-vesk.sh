#!/usr/bin/env bash
# Builds Vesk (Release) and starts it from the operator's program folder,
# $VESK_HOME or $XDG_DATA_HOME/Vesk (default ~/.local/share/Vesk), outside the
# build tree. Each start refreshes the program's files there and creates the
# log VESK.MDB from the starter database only when there is none: no build
# ever replaces the log. See tools/install-program-folder.sh.
#   ./run-vesk.sh --install-only   builds and refreshes the folder, no start
set -euo pipefail
cd "$(dirname "$0")"
install_only=0
if [ "${1:-}" = "--install-only" ]; then
  install_only=1
  shift
fi
. tools/deps.sh
vesk_deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVESK_BENCH=OFF >/dev/null
# Only what running needs: the program, the starter database, the resources.
cmake --build build -j"$(nproc)" --target vesk starterdb resources
folder=$(tools/install-program-folder.sh build/vesk)
[ "$install_only" -eq 1 ] && { echo "Program folder: $folder"; exit 0; }
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Vesk needs a graphical display (DISPLAY is not set); installed in $folder, not started." >&2
  exit 1
fi
cd "$folder"
exec ./vesk "$@"
