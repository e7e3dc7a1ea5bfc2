# Shared by scripts/test and scripts/run: install what is missing, configure
# and build one build folder.

QM_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins
  qt6-webengine-dev libgl1-mesa-dev libxkbcommon-dev
  libopenjp2-7-dev libjpeg-dev libpng-dev zlib1g-dev libtiff-dev libdeflate-dev libcurl4-openssl-dev libxcb1-dev
  xdg-utils xvfb xauth python3 fonts-dejavu-core
  clang-14 libclang-rt-14-dev clang-format-14
)

qm_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

qm_install_deps() {
  local missing=()
  for pkg in "${QM_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    qm_as_root apt-get update -qq
    qm_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  fi
}

# qm_build DIR BUILD_TYPE [extra cmake args...]: configure and build.
# QM_TARGET, when set, builds that target alone.
qm_build() {
  local dir=$1 type=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
  cmake --build "$dir" --parallel "$(nproc)" ${QM_TARGET:+--target "$QM_TARGET"}
}

# qm_build_fuzz DIR [extra cmake args...]: the clang build with the fuzz
# targets, everything under the address and undefined-behaviour sanitizers.
qm_build_fuzz() {
  local dir=$1
  shift
  CC=clang-14 CXX=clang++-14 qm_build "$dir" Debug -DQM_FUZZ=ON "$@"
}
