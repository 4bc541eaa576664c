#!/bin/sh
# Fails when a part of the tree includes a header of a part above it. The arrows point down
# only: ui -> shell -> core -> decode -> platform, with pack and tools/zsfx on top of core.
# decode/ is a library of its own, platform/ is the bottom, and core/ is the portable engine
# that the stub and zsfx share.
# Usage: layering.sh SOURCE_DIR
set -eu
cd "$1"

found=0
# A folder, then the folders whose headers it may not include.
while read -r folder forbidden; do
  [ -d "$folder" ] || { echo "layering.sh: no folder $folder/ to check" >&2; exit 1; }
  for above in $forbidden; do
    # '#include "core/...' and the same through relative paths ('../core/...').
    hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](\.\./)*$above/" "$folder" || true)
    if [ -n "$hits" ]; then
      echo "$hits" | sed "s|\$|   <- $folder/ may not include $above/|" >&2
      found=1
    fi
  done
done <<'RULES'
decode   core pack ui shell tools
platform core decode pack ui shell tools
core     pack ui shell tools
shell    pack ui tools
RULES
exit "$found"
