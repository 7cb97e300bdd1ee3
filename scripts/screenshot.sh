#!/usr/bin/env bash
# Makes docs/screenshot.png: the main window right after a list run of 1000 rows, drawn
# offscreen (no display needed). Uses a scratch settings folder, so the user's settings are
# neither read nor changed. Run after a build (scripts/build.sh); QUORVANE_BUILD_DIR picks
# another build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUORVANE_BUILD_DIR:-$root/build}"
program="$build_dir/quorvane"
[ -x "$program" ] || program="$build_dir/src/quorvane"
if [ ! -x "$program" ]; then
  echo "screenshot.sh: the desktop program is not built (run scripts/build.sh first)" >&2
  exit 1
fi

settings="$(mktemp -d)"
trap 'rm -rf "$settings"' EXIT
# The example inputs (the settings file's own format: CR LF line ends).
printf '%s\r\n' \
  'Columns1=Id=%%ROW%%' \
  'Columns2=Code=[0-9]{6}' \
  'Columns3=Name=(Anna|Boris|Chen|Dalia|Emil|Farah|Goran|Hana) [A-Z][a-z]{4,9}' \
  'Columns4=Email=[a-z]{4,8}@(example|test)\.(com|org)' \
  'Columns5=City=(Oslo|Lima|Rome|Kyoto|Quito|Accra)' \
  'Columns6=Joined=%%DATE:2020-01-01,2024-12-31%%' \
  'ColumnsN=6' \
  'Rows=1000' \
  'Mode=0' > "$settings/qvrn.ini"

mkdir -p "$root/docs"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QUORVANE_SCREENSHOT="$root/docs/screenshot.png" \
  "$program" -settingsdir "$settings"
echo "docs/screenshot.png written"
