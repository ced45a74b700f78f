# Sourced by the benchmark scripts that measure a Release (-O2) build:
#
#   source scripts/release-bench-build.sh
#   build_release_bench <build folder> <target>...
#
# installs what the build needs, configures <build folder> in Release
# (-O2, no tests) and builds the targets named. Run from the checkout's root.
build_release_bench() {
  local build=$1
  shift
  scripts/install-deps.sh
  cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
  cmake --build "$build" -j "$(nproc)" --target "$@"
}
