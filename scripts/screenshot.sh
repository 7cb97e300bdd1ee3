#!/usr/bin/env bash
# Makes docs/screenshot.png: the main window right after a list run of 1000 rows, drawn
# offscreen (no display needed); with --profile, docs/screenshots/profile-light.png and
# profile-dark.png: the same run's Profile tab in a light and a dark palette. Uses a scratch settings folder, so the user's settings are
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
if [ "${1:-}" = "--profile" ]; then
  # Columns whose profile says something a list does not: a fifth of the amounts are
  # under 10, a tenth of the cities are NULL, the dates spread evenly.
  printf '%s\r\n' \
    'Columns1=Amount=[1-9][0-9]{0,4}\.[0-9]{2}' \
    'Columns2=City=%%NULL:10%%(Oslo|Lima|Rome|Kyoto|Quito|Accra)' \
    'Columns3=Joined=%%DATE:2020-01-01,2024-12-31%%' \
    'ColumnsN=3' \
    'Rows=100000' \
    'Mode=0' > "$settings/qvrn.ini"
  mkdir -p "$root/docs/screenshots"
  for palette in light dark; do
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QUORVANE_SCREENSHOT_TAB=2 \
      QUORVANE_SCREENSHOT_PALETTE="$palette" \
      QUORVANE_SCREENSHOT="$root/docs/screenshots/profile-$palette.png" \
      "$program" -settingsdir "$settings"
    echo "docs/screenshots/profile-$palette.png written"
  done
  exit 0
fi
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QUORVANE_SCREENSHOT="$root/docs/screenshot.png" \
  "$program" -settingsdir "$settings"
echo "docs/screenshot.png written"
