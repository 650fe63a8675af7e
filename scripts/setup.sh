#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12 (as root),
# the Maven plugin's offline build from Debian's Maven packages included.
set -euo pipefail

packages=(
  cmake make g++ file procps
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine32:i386 wine64
  xvfb xauth x11-apps imagemagick
  libgtest-dev googletest
  openjdk-17-jdk-headless
  openjfx
  clang
  zlib1g-dev libz-mingw-w64-dev
  openssl osslsigncode
  gnuplot-nox
  maven maven-debian-helper libmaven-plugin-tools-java libmaven-install-plugin-java libmaven-invoker-plugin-java
  libcommons-io-java
  g++-aarch64-linux-gnu zlib1g-dev:arm64 qemu-user
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  dpkg --add-architecture i386
  dpkg --add-architecture arm64
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Where the kernel refuses 32-bit programs, the i686 tests run through qemu's
# user-mode emulation (tests/rig/README.md); elsewhere this changes nothing.
echo "32-bit programs: $(bash "$(dirname "$0")/../tests/rig/i386-emulation.sh" ensure)"
