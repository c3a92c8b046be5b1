# Shared by tools/test and tools/demo: package installation and the build.

VRNL_PACKAGES=(cmake ninja-build g++ ccache pkg-config libgtest-dev libgmock-dev libxml2-dev
               qt6-base-dev libbenchmark-dev zlib1g-dev wine xvfb openbox x11-utils xdotool)
VRNL_BUILD=${VRNL_BUILD:-$PWD/build}
# Parallel jobs of the build and of ctest; the whole machine unless told otherwise.
VRNL_JOBS=${VRNL_JOBS:-$(nproc)}

vrnl_install_packages() {
  local missing=()
  for p in "${VRNL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
  fi
}

vrnl_configure_and_build() {
  export CCACHE_BASEDIR=$PWD
  export CCACHE_NOHASHDIR=1
  export QT_QPA_PLATFORM=offscreen
  if [ ! -f "$VRNL_BUILD/build.ninja" ]; then
    # -O1 keeps the build of the whole tree short on small machines; benchmarks are measured in
    # a build of their own at full optimisation.
    cmake -S . -B "$VRNL_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_FLAGS_RELEASE=-O1 -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  fi
  cmake --build "$VRNL_BUILD" -j "$VRNL_JOBS"
}
