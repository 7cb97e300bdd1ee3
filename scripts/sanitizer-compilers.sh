# Sourced by scripts/sanitize.sh and scripts/tsan.sh: the compilers of a sanitizer build.
#
#   sanitizer_compilers "${QUORVANE_SANITIZE_CXX:-}"   # sets cxx and cc
#
# An empty choice takes clang++ when it is installed (see scripts/sanitize.sh for why), else
# g++; cc is the C compiler of the same family and version.
sanitizer_compilers() {
  cxx="${1:-}"
  if [ -z "$cxx" ]; then
    if command -v clang++ >/dev/null 2>&1; then cxx=clang++; else cxx=g++; fi
  fi
  # The C compiler's name is the C++ compiler's with its version and prefix kept:
  # clang++-14 -> clang-14, x86_64-linux-gnu-g++-12 -> x86_64-linux-gnu-gcc-12.
  local base="${cxx##*/}" dir=""
  [ "$base" = "$cxx" ] || dir="${cxx%/*}/"
  case "$base" in
    *clang++*) cc="$dir${base/clang++/clang}" ;;
    *g++*) cc="$dir${base/g++/gcc}" ;;
    *) cc=cc ;;
  esac
}
