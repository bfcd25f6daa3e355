# Installs the Debian packages the build and the tests need, when any is missing.
# Sourced by scripts/test and scripts/demo.
kelvo_install_deps() {
  kelvo_install_packages cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev binutils pkg-config \
    libtomlplusplus-dev ccache
}

# Installs those of the given Debian packages that are missing; a first argument --lean leaves
# out the packages they only recommend.
kelvo_install_packages() {
  local options=()
  if [ "${1:-}" = --lean ]; then
    options+=(--no-install-recommends)
    shift
  fi
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # Packages of another architecture (name:arch) need that architecture first.
    for p in "${missing[@]}"; do
      case "$p" in
        *:*) dpkg --print-foreign-architectures | grep -qx "${p#*:}" ||
               $sudo dpkg --add-architecture "${p#*:}" ;;
      esac
    done
    $sudo apt-get update -q &&
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${options[@]}" "${missing[@]}"
  fi
}

# ---- Windows stage: the mingw-w64 cross compiler for i686 and 32-bit Wine ----
# Installed only when scripts/test_windows runs.
kelvo_install_windows_deps() {
  kelvo_install_packages --lean g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 \
    mingw-w64-i686-dev googletest wine wine32:i386
}

# ---- fuzzing: clang with its libFuzzer and sanitizer runtimes ----
# Installed only when scripts/fuzz runs.
kelvo_install_fuzz_deps() {
  kelvo_install_packages clang libclang-rt-14-dev
}
