# Sourced by scripts/sanitize.sh and scripts/tsan.sh: the compilers of a sanitizer build.
#
#   sanitizer_compilers "${QUORVANE_SANITIZE_CXX:-}"   # sets cxx and cc
#
# An empty choice takes clang++ when it is installed (see scripts/sanitize.sh for why), else
# g++; cc is the C compiler of the same family.
sanitizer_compilers() {
  cxx="${1:-}"
  if [ -z "$cxx" ]; then
    if command -v clang++ >/dev/null 2>&1; then cxx=clang++; else cxx=g++; fi
  fi
  case "$cxx" in
    *clang++*) cc="${cxx%++}" ;;
    *g++*) cc="${cxx%++}cc" ;;
    *) cc=cc ;;
  esac
}
