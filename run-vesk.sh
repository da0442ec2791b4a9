#!/usr/bin/env bash
# Builds Vesk (Release) and starts it from its program folder build/vesk/.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
vesk_deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVESK_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Vesk needs a graphical display (DISPLAY is not set); built in build/vesk/, not started." >&2
  exit 1
fi
cd build/vesk
exec ./vesk "$@"
