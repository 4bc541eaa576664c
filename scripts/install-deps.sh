#!/usr/bin/env bash
# Installs what the build, the tests, the demo, the packages and the benchmarks need on
# Debian 12. dpkg-dev: the .deb's library dependencies (dpkg-shlibdeps). jlha-utils and
# binutils: the benchmarks' reference archives and the sections of their data. locales: the
# Japanese and English locales under which the Wine tests run a file that follows the user's
# display language.
#
#   scripts/install-deps.sh [--fuzz] [--bench-data]
#     --fuzz        also clang and the libFuzzer runtime of clang's own version (fuzz preset)
#     --bench-data  also the packages whose manual pages and machine code bench/make-data.sh
#                   takes as data: these versions (LLVM 14), so that the data set is the same
#                   on every machine
#
# The README's commands call it on every run; only the first run on a machine needs apt.
# Each group it installs leaves a stamp named by the SHA-256 of this script in
# ZSFX_DEPS_STAMPS (default /var/lib/zsfx, outside the tree, so that neither rm -rf build nor
# a fresh clone brings apt back). A later run of the same script skips the groups stamped;
# an edited script installs again. ZSFX_SKIP_DEPS=1 skips it altogether.
set -euo pipefail
if [ "${ZSFX_SKIP_DEPS:-}" = 1 ]; then
  echo "install-deps: skipped (ZSFX_SKIP_DEPS=1)" >&2
  exit 0
fi
groups=base
for arg in "$@"; do
  case $arg in
    --fuzz) groups="$groups fuzz" ;;
    --bench-data) groups="$groups bench-data" ;;
    *) echo "usage: scripts/install-deps.sh [--fuzz] [--bench-data]" >&2; exit 2 ;;
  esac
done

stamps=${ZSFX_DEPS_STAMPS:-/var/lib/zsfx}
version=$(sha256sum "$0" | cut -c1-16)
missing=
for group in $groups; do
  [ -f "$stamps/install-deps-$group-$version" ] || missing="$missing $group"
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
install() { $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null; }
$SUDO apt-get update -qq
for group in $missing; do
  case $group in
    base)
      install cmake make g++ googletest libgtest-dev libgmock-dev nlohmann-json3-dev \
        g++-mingw-w64-x86-64 mingw-w64-tools binutils-mingw-w64-x86-64 \
        wine64 wine xvfb xauth x11-utils fonts-ipafont-gothic imagemagick \
        gzip libdeflate-tools time python3 ca-certificates dpkg-dev jlha-utils binutils \
        lhasa 7zip unar osslsigncode openssl locales
      for l in ja_JP en_US; do
        locale -a | grep -qix "$l.utf-\?8" || $SUDO localedef -i "$l" -f UTF-8 "$l.UTF-8"
      done
      ;;
    fuzz)
      # libFuzzer comes with the compiler-rt of the clang that the fuzz preset uses.
      install clang
      major=$(clang -dumpversion | cut -d. -f1)
      install "libclang-rt-$major-dev"
      ;;
    bench-data)
      install manpages manpages-dev manpages-de manpages-fr manpages-fr-dev manpages-ja manpages-ja-dev \
        libllvm14 libclang-rt-14-dev
      ;;
  esac
  $SUDO mkdir -p "$stamps"
  $SUDO rm -f "$stamps/install-deps-$group-"*
  $SUDO touch "$stamps/install-deps-$group-$version"
done
