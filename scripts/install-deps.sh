#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the console.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  qt6-base-dev libgl-dev qt6-wayland
  libsdl2-dev libsndfile1-dev libfluidsynth-dev fluidsynth timgm6mb-soundfont
  libcdio-dev libcdio-paranoia-dev libsoxr-dev libasound2-dev libpulse-dev
  pulseaudio pulseaudio-utils
  fonts-liberation fontconfig xvfb xauth x11-utils xdotool imagemagick sox
  dbus-daemon libglib2.0-bin at-spi2-core python3-pyatspi weston
  libgtest-dev libgmock-dev libbenchmark-dev
  python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
