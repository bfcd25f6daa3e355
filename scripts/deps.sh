# Installs the Debian packages the build and the tests need, when any is missing.
# Sourced by scripts/test and scripts/demo.
kelvo_install_deps() {
  local packages=(cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev binutils ccache)
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
  fi
}
