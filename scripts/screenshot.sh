#!/usr/bin/env bash
# Makes every picture of the documentation, drawn offscreen (no display needed), in a light
# and a dark palette:
#   docs/screenshot.png                                   the main window after a list run
#   docs/screenshots/main-144dpi-{light,dark}.png         the same on a 144 DPI screen
#   docs/screenshots/main-1366x768-{96,120}dpi-*.png      the window as it opens on a
#                                                         1366 x 768 screen at 96 and 120 DPI
#   docs/screenshots/profile-{light,dark}.png             the Profile tab of a larger run
#   docs/screenshots/{main-list,main-file,main-sql,main-grown,main-minimum,viewer,input,
#                     dataset,profile-compare}-{light,dark}.png
#                                                         made by the window tests' picture
#                                                         makers (build/tests/mainwindow_tests);
#                                                         profile-compare: the Profile tab
#                                                         after Infer Columns... on
#                                                         tests/data/infer/people.csv
# With --profile only the Profile pictures are made. Uses scratch settings folders, so the
# user's settings are neither read nor changed. Run after a build (scripts/build.sh);
# QUORVANE_BUILD_DIR picks another build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUORVANE_BUILD_DIR:-$root/build}"
program="$build_dir/quorvane"
[ -x "$program" ] || program="$build_dir/src/quorvane"
if [ ! -x "$program" ]; then
  echo "screenshot.sh: the desktop program is not built (run scripts/build.sh first)" >&2
  exit 1
fi
tests="$build_dir/tests/mainwindow_tests"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
settings="$scratch/settings"
mkdir -p "$settings" "$root/docs/screenshots"

# An offscreen screen of WIDTH x HEIGHT pixels at DPI (Qt draws windows scaled by DPI / 96).
screen() {
  local file="$scratch/screen-$1x$2-$3.json"
  printf '{"screens":[{"name":"screen","x":0,"y":0,"width":%d,"height":%d,"logicalDpi":%d,"logicalBaseDpi":96,"dpr":1}]}\n' \
    "$1" "$2" "$3" > "$file"
  echo "offscreen:configfile=$file"
}

# shot FILE SCREEN PALETTE [TAB]: one run of the program with the current settings, its
# picture saved to docs/FILE.
shot() {
  QT_QPA_PLATFORM="$2" QUORVANE_SCREENSHOT_PALETTE="$3" QUORVANE_SCREENSHOT_TAB="${4:-0}" \
    QUORVANE_SCREENSHOT="$root/docs/$1" "$program" -settingsdir "$settings"
  echo "docs/$1 written"
}

profile_shots() {
  # Columns whose profile says something a list does not: a fifth of the amounts are
  # under 10, a tenth of the cities are NULL, the dates spread evenly.
  printf '%s\r\n' \
    'Columns1=Amount=[1-9][0-9]{0,4}\.[0-9]{2}' \
    'Columns2=City=%%NULL:10%%(Oslo|Lima|Rome|Kyoto|Quito|Accra)' \
    'Columns3=Joined=%%DATE:2020-01-01,2024-12-31%%' \
    'ColumnsN=3' \
    'Rows=100000' \
    'Mode=0' > "$settings/qvrn.ini"
  for palette in light dark; do
    shot "screenshots/profile-$palette.png" "$(screen 1920 1080 96)" "$palette" 2
  done
}

if [ "${1:-}" = "--profile" ]; then
  profile_shots
  exit 0
fi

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
shot screenshot.png "$(screen 1920 1080 96)" light
for palette in light dark; do
  shot "screenshots/main-144dpi-$palette.png" "$(screen 2880 1620 144)" "$palette"
  for dpi in 96 120; do
    shot "screenshots/main-1366x768-${dpi}dpi-$palette.png" "$(screen 1366 768 "$dpi")" "$palette"
  done
done

profile_shots

if [ ! -x "$tests" ]; then
  echo "screenshot.sh: $tests is not built; the pictures of the pages, the viewer and the Data Set window are left as they are" >&2
  exit 1
fi
QT_QPA_PLATFORM=offscreen QUORVANE_SCREENSHOT_DIR="$root/docs/screenshots" "$tests" \
  --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
