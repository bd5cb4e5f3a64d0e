#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Safe to run again: it installs only what is missing.
set -euo pipefail
packages=(
  g++ cmake make pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3 liblua5.4-dev lua5.4
  libsybdb5 freetds-dev freetds-bin
  libfltk1.3-dev libpng-dev xvfb xauth x11-utils imagemagick
  openbox wmctrl xdotool xclip
  libsecret-1-dev libsecret-tools gnome-keyring dbus-daemon
  libsodium-dev
  clang libclang-rt-14-dev
  libreadline-dev tmux
  dpkg-dev fakeroot help2man lintian
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
