# Shared by tools/test and tools/demo: package installation and the build.

# fonts-liberation2: the families the GUI layer draws the dialogs' faces in.
VRNL_PACKAGES=(cmake ninja-build g++ ccache pkg-config libgtest-dev libgmock-dev libxml2-dev
               qt6-base-dev libbenchmark-dev zlib1g-dev wine xvfb openbox x11-utils xdotool
               fonts-liberation2)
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
  # The test programs' precompiled header is reached through -include; ccache caches what uses it
  # only with these.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export QT_QPA_PLATFORM=offscreen
  # The programs are optimised as shipped; the test programs' own objects, most of the build,
  # stay unoptimised and quick to compile. Warnings are errors. A build folder configured
  # otherwise is configured again.
  local settings=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"
                  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DVRNL_WERROR=ON -DVRNL_TESTS=ON
                  -DVRNL_TEST_CXX_FLAGS=-O0)
  if [ ! -f "$VRNL_BUILD/build.ninja" ] ||
     ! grep -qx 'VRNL_TEST_CXX_FLAGS:STRING=-O0' "$VRNL_BUILD/CMakeCache.txt"; then
    cmake -S . -B "$VRNL_BUILD" -G Ninja "${settings[@]}" \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  fi
  cmake --build "$VRNL_BUILD" -j "$VRNL_JOBS"
}
