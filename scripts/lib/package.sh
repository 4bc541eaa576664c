# The packages of the project's version (the CMake project version), in build/, from the
# host and windows presets as they are built (bash; source it from the source tree):
#   build/zsfx_<version>_amd64.deb   Debian/Ubuntu: zsfx, the stub, the man page
#   build/zsfx-<version>-win64.zip   Windows: zsfx.exe, the stub, README.md, LICENSE
# scripts/package.sh builds the presets first; scripts/test-all.sh packages what it has just
# built and tested.
make_packages() {
  rm -rf build/cpack build/zsfx_*_amd64.deb build/zsfx-*-win64.zip
  cpack --config build/host/CPackConfig.cmake -B "$PWD/build/cpack" >/dev/null
  cpack --config build/windows/CPackConfig.cmake -B "$PWD/build/cpack" >/dev/null
  local package
  for package in build/cpack/zsfx_*_amd64.deb build/cpack/zsfx-*-win64.zip; do
    mv "$package" build/
    echo "made build/$(basename "$package") ($(stat -c %s "build/$(basename "$package")") bytes)"
  done
  rm -rf build/cpack
}
