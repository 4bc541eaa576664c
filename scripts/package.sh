#!/usr/bin/env bash
# Builds the packages of the project's version (the CMake project version) in build/:
#   build/zsfx_<version>_amd64.deb   Debian/Ubuntu: zsfx, the stub, the man page
#   build/zsfx-<version>-win64.zip   Windows: zsfx.exe, the stub, README.md, LICENSE
# scripts/install-deps.sh installs what it needs (dpkg-dev for the package's dependencies).
# scripts/test-all.sh makes them too, from the presets it has built, without building again.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/build.sh
. scripts/lib/package.sh
build_windows_and_host
make_packages
