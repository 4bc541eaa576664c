#!/usr/bin/env bash
# The example CMake project (examples/cmake-app) as a CMake user packages it: cross-built with
# mingw-w64, `cpack -G External` with cmake/zsfx-cpack.cmake writes HelloZsfx-1.2.0-setup.exe,
# whose silent install under Wine must give the project's install tree byte for byte.
#
#   tests/cpack/cpack-example.sh ZSFX
#
# ZSFX is the Linux zsfx that packs. Needs the windows preset's stub (build/windows, or
# ZOLT_WINDOWS_BUILD), mingw-w64, wine and xvfb-run; without them the test is skipped (exit
# code 77 for CTest), except in CI (any non-empty CI), where it fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
zsfx=$(realpath "$1")
stub=${ZOLT_WINDOWS_BUILD:-$root/build/windows}/bin/zoltsfx-stub.exe

skip() {
  echo "cpack-example: $1" >&2
  [ -n "${CI:-}" ] && exit 2
  echo "cpack-example: skipped" >&2
  exit 77
}
for tool in wine xvfb-run x86_64-w64-mingw32-gcc cpack; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$stub" ] || skip "build the windows preset first ($stub)"

. "$root/scripts/lib/wine-env.sh"
wine_prepare_prefix
work=$(mktemp -d /tmp/zolt-cpack.XXXXXX)
folder=zolt-cpack-$$  # the destination, in the prefix's drive C:
installed=$WINEPREFIX/drive_c/$folder
trap 'rm -rf "$work" "$installed"' EXIT
fail() { echo "FAIL cpack: $*" >&2; exit 1; }

build=$work/build
cmake -S "$root/examples/cmake-app" -B "$build" --toolchain "$root/cmake/mingw-w64.cmake" \
  -DZSFX_CPACK_SCRIPT="$root/cmake/zsfx-cpack.cmake" -DCPACK_ZSFX_ZSFX="$zsfx" -DCPACK_ZSFX_STUB="$stub" >/dev/null
cmake --build "$build" >/dev/null
(cd "$build" && cpack -G External) >"$work/cpack.log" 2>&1 || fail "cpack exits with $?: $(cat "$work/cpack.log")"
setup=$build/HelloZsfx-1.2.0-setup.exe
[ -f "$setup" ] || fail "no $(basename "$setup"): $(ls "$build")"

# What CPack maps from the project: its name to the title, the CPACK_ZSFX_* settings.
settings=$("$zsfx" settings "$setup")
for line in "title: HelloZsfx" "run: bin/hello.exe" "shortcut-target: bin/hello.exe" "language: auto"; do
  grep -qxF "$line" <<<"$settings" || fail "the settings lack \"$line\":"$'\n'"$settings"
done
# (settings shows a relative destination as the stub reads it: below the current folder)
grep -qx 'destination: .*\\HelloZsfx' <<<"$settings" || fail "the destination is not HelloZsfx:"$'\n'"$settings"

# The tree the installer must give: the project's own install.
cmake --install "$build" --prefix "$work/expected" >/dev/null
(cd "$work" && timeout 300 xvfb-run -a wine "$setup" /S /NORUN "/D=C:\\$folder") ||
  fail "the installer exits with $?"
[ -d "$installed" ] || fail "nothing installed in C:\\$folder"
while IFS= read -r file; do
  cmp -s "$work/expected/$file" "$installed/$file" || fail "$file is not installed as built"
done < <(cd "$work/expected" && find . -type f)
# Nothing else, unless this zsfx adds the install's record and uninstaller (CPACK_ZSFX_UNINSTALL).
extra=$(cd "$installed" && find . -type f | while IFS= read -r f; do [ -e "$work/expected/$f" ] || echo "$f"; done)
if [ -n "$extra" ] && ! "$zsfx" --help | grep -q -- "--uninstall"; then
  fail "the install holds more than the project installs: $extra"
fi
# And the program runs where it was installed, finding its data beside it.
output=$(cd "$work" && wine "C:\\$folder\\bin\\hello.exe" | tr -d '\r')
[ "$output" = "Hello from a CMake project, installed by Zolt SFX." ] || fail "hello.exe printed \"$output\""
echo "PASS cpack: $(basename "$setup") installed $(cd "$work/expected" && find . -type f | wc -l) files as built"
