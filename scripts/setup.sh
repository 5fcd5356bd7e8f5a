#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when they are all present.
# Usage: scripts/setup.sh [bench]
#   bench: also the reference libraries the benchmarks compare with (KELTO_BUILD_BENCH=ON).
set -euo pipefail
packages=(cmake ninja-build g++ zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev libbullet-dev pkg-config ccache python3 bsdutils lld)
if [ "${1:-}" = bench ]; then
  packages+=(libbullet-dev libenet-dev libssl-dev libboost-dev libccd-dev libnanoflann-dev libabsl-dev libosmesa6-dev libeigen3-dev libcal3d12-dev libglm-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
