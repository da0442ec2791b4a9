# Installs the Debian packages the build needs, only those missing.
# Sourced by run-vesk.sh and run-tests.sh.
vesk_deps() {
  local pkgs="cmake g++ make pkg-config qt6-base-dev qt6-serialport-dev qt6-multimedia-dev qt6-svg-dev libsqlite3-dev sqlite3 libbenchmark-dev qt6-base-private-dev libxcb1-dev fonts-liberation poppler-utils python3 qt6-translations-l10n hamradio-files clang-format xvfb openbox $*"
  local missing=""
  for p in $pkgs; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  if [ -n "$missing" ]; then
    echo "Installing:$missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
  fi
}
