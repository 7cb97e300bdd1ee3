#!/usr/bin/env bash
# Tries the Debian package and `cmake --install` in a clean Debian 12 root made with
# debootstrap (needs root and a Debian mirror):
#   1. builds the package (cpack) from the build folder, building first when needed;
#   2. makes a minimal Debian 12 root in a scratch folder;
#   3. installs the package there with apt, which pulls its dependencies, and runs
#      `qvrn -n 3`, `qvrn --lists`, the manual page and the desktop program (offscreen, one
#      list run, a picture of the window);
#   4. removes the package and installs the build with `cmake --install` into /usr/local of
#      the same root, and runs `qvrn -n 3` from there.
#
#   sudo bash scripts/try-deb.sh
#
# QUORVANE_BUILD_DIR picks another build folder; QUORVANE_DEB_MIRROR another mirror;
# QUORVANE_DEB_ROOT=DIR keeps the Debian root in DIR (made when missing, reused when present)
# instead of a scratch folder removed at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUORVANE_BUILD_DIR:-$root/build}"
mirror="${QUORVANE_DEB_MIRROR:-http://deb.debian.org/debian}"

say() { echo "== $*"; }
fail() {
  echo "try-deb.sh: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap and chroot)"
command -v debootstrap >/dev/null 2>&1 || fail "debootstrap is missing (apt-get install debootstrap)"

say "building the package"
[ -x "$build_dir/qvrn" ] || bash "$root/scripts/build.sh"
cmake --build "$build_dir" -j 2 >/dev/null
(cd "$build_dir" && cpack -G DEB >/dev/null)
deb="$(ls -t "$build_dir"/quorvane_*.deb | head -n 1)"
[ -f "$deb" ] || fail "cpack made no package in $build_dir"
echo "$deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

if [ -n "${QUORVANE_DEB_ROOT:-}" ]; then
  target="$QUORVANE_DEB_ROOT"
  keep=true
else
  target="$(mktemp -d /var/tmp/quorvane-debian-root.XXXXXX)"
  # mktemp makes the folder for root alone; as the root of a system it must be open to the
  # users its programs switch to (apt's downloads, the manual page index).
  chmod 755 "$target"
  keep=false
fi
proc_mounted=false
cleanup() {
  if $proc_mounted; then umount "$target/proc" 2>/dev/null || umount -l "$target/proc" || true; fi
  $keep && return
  # Never remove through a file system still mounted inside the root.
  if mountpoint -q "$target/proc"; then
    echo "try-deb.sh: $target/proc is still mounted; $target is left in place" >&2
  else
    rm -rf --one-file-system "$target"
  fi
}
trap cleanup EXIT

if [ ! -x "$target/usr/bin/apt-get" ]; then
  say "debootstrap bookworm into $target (from $mirror)"
  if ! debootstrap --variant=minbase bookworm "$target" "$mirror" >"$target.log" 2>&1; then
    tail -n 20 "$target.log" >&2
    fail "debootstrap could not make the root (is $mirror reachable?); log: $target.log"
  fi
  rm -f "$target.log"
fi
# A process file system of its own for the programs in the root (the devices are the ones
# debootstrap made; nothing of this machine is bound into the root).
if mount -t proc proc "$target/proc" 2>/dev/null; then proc_mounted=true; fi
in_root() { chroot "$target" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root LANG=C.UTF-8 "$@"; }

say "installing $(basename "$deb") with apt in the clean root"
cp "$deb" "$target/tmp/quorvane.deb"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  /tmp/quorvane.deb man-db >/dev/null
in_root dpkg-query -W -f='${Package} ${Version} ${Status}\n' quorvane

say "qvrn -n 3"
in_root qvrn -n 3
say "qvrn --lists"
in_root qvrn --lists
say "man qvrn"
in_root env MANWIDTH=80 man qvrn 2>&1 | head -n 6
say "the X11 platform plugin finds every library it needs"
xcb="$(in_root sh -c 'ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so')"
if in_root ldd "$xcb" | grep 'not found'; then fail "libraries missing for $xcb"; fi
echo "$xcb: all libraries found"
say "quorvane, offscreen: one list run and a picture of the window"
mkdir -p "$target/tmp/settings"
in_root env QT_QPA_PLATFORM=offscreen QUORVANE_SCREENSHOT=/tmp/window.png \
  quorvane -settingsdir /tmp/settings
[ -s "$target/tmp/window.png" ] || fail "the desktop program drew no window"
echo "window picture: $(stat -c %s "$target/tmp/window.png") bytes"

say "removing the package; cmake --install into /usr/local of the same root"
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quorvane >/dev/null
DESTDIR="$target" cmake --install "$build_dir" --prefix /usr/local >/dev/null
say "/usr/local/bin/qvrn -n 3"
in_root /usr/local/bin/qvrn -n 3
in_root /usr/local/bin/qvrn --lists | head -n 2
say "the package and the install work in a clean Debian 12 root"
