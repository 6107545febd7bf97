#!/bin/sh
# Fetches the Bowlby One SC face from the npm package @fontsource/bowlby-one-sc,
# turns its Latin WOFF into a plain TrueType file and copies the licence.
# Usage: resources/tools/make_font.sh   (run from anywhere; writes into resources/)
set -eu

version="${FONT_PACKAGE_VERSION:-5.3.0}"
here=$(cd "$(dirname "$0")" && pwd)
resources=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "@fontsource/bowlby-one-sc@$version" >/dev/null)
tar -xzf "$work"/fontsource-bowlby-one-sc-"$version".tgz -C "$work"

woff="$work/package/files/bowlby-one-sc-latin-400-normal.woff"
[ -f "$woff" ] || { echo "make_font: $woff not found in the package" >&2; exit 1; }

/usr/bin/python3 - "$woff" "$resources/BowlbyOneSC-Regular.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1], recalcTimestamp=False)   # keep the face's own dates: same bytes every run
font.flavor = None          # WOFF -> bare sfnt
family = font["name"].getDebugName(1)
if family != "Bowlby One SC":
    sys.exit("make_font: unexpected family name %r" % family)
font.save(sys.argv[2])
PY

cp "$work/package/LICENSE" "$resources/OFL.txt"
echo "wrote $resources/BowlbyOneSC-Regular.ttf and $resources/OFL.txt"
