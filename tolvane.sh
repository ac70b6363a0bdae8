#!/usr/bin/env bash
# Sets up, builds and runs Tolvane on a Debian 12 machine.
#
#   ./tolvane.sh demo     install what is missing, build, export the built-in demo document into
#                         out/demo/ through "Export and Run", render it with the stand-in
#                         renderer and print the path of the image
#   ./tolvane.sh test     install what is missing, build, run the whole test suite
#   ./tolvane.sh build    install what is missing and build only
#   ./tolvane.sh test-sanitize   build with AddressSanitizer and UndefinedBehaviorSanitizer
#                         (in build-sanitize) and run the whole test suite
#   ./tolvane.sh fuzz TARGET SECONDS   build the fuzz targets with clang and run one of them
#   ./tolvane.sh fuzz-smoke SECONDS    run every fuzz target on its seeds for SECONDS each
#   ./tolvane.sh --help   this text
#
# BUILD_DIR (default: build) and JOBS (default: 2) may be set in the environment.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build_dir=${BUILD_DIR:-$top/build}
jobs=${JOBS:-2}

packages=(build-essential cmake pkg-config libtinyxml-dev libgtest-dev libgmock-dev
          libbenchmark-dev libtiff-dev libpng-dev libcli11-dev libembree-dev
          libarchive-dev libjpeg-dev libassimp-dev assimp-testmodels libxxhash-dev)
fuzz_packages=(clang libclang-rt-14-dev)
# What the demo needs built before it exports.
demo_targets=(tolvane tolvane-host zarvex)

can_install() {
    [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null 2>&1
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        if ! can_install; then
            echo "These Debian packages are missing: ${missing[*]}" >&2
            echo "Install them as root, then run this again:" >&2
            echo "    apt-get install --no-install-recommends ${missing[*]}" >&2
            exit 1
        fi
        echo "Installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

# Builds the given targets, or everything.
build() {
    install_missing "${packages[@]}"
    cmake -S "$top" -B "$build_dir" -DTOLVANE_WERROR=ON >/dev/null
    if [ $# -gt 0 ]; then
        cmake --build "$build_dir" -j "$jobs" --target "$@"
    else
        cmake --build "$build_dir" -j "$jobs"
    fi
}

case "${1:-}" in
demo)
    build "${demo_targets[@]}"
    shift
    if [ $# -gt 0 ]; then
        # Further arguments go to the export, e.g. --frames 0:2 or --run --renderer DIR.
        exec "$build_dir/bin/tolvane-host" export --demo "$top/out/demo/demo.zvs" "$@"
    fi
    # "Export and Run" with the stand-in renderer of this build, waiting for its image.
    image="$top/out/demo/demo.png"
    rm -f "$image"
    "$build_dir/bin/tolvane-host" export --demo "$top/out/demo/demo.zvs" \
        --run --wait --renderer "$build_dir/renderer"
    if [ ! -f "$image" ]; then
        echo "The renderer wrote no image: $image" >&2
        exit 1
    fi
    echo "Rendered image: $image"
    ;;
test)
    build
    cd "$build_dir"
    exec ctest --output-on-failure -j "$jobs"
    ;;
build)
    build
    ;;
test-sanitize)
    install_missing "${packages[@]}"
    sanitize_dir=${SANITIZE_BUILD_DIR:-$top/build-sanitize}
    cmake -S "$top" -B "$sanitize_dir" -DTOLVANE_SANITIZE=ON -DTOLVANE_BENCH=OFF >/dev/null
    cmake --build "$sanitize_dir" -j "$jobs"
    cd "$sanitize_dir"
    # Leaks count as findings; every finding fails its test.
    export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    exec ctest --output-on-failure -j "$jobs"
    ;;
fuzz-smoke)
    seconds=${2:-10}
    install_missing "${packages[@]}" "${fuzz_packages[@]}"
    fuzz_dir=${FUZZ_BUILD_DIR:-$top/build-fuzz}
    cmake -S "$top" -B "$fuzz_dir" -DCMAKE_CXX_COMPILER=clang++ -DTOLVANE_FUZZ=ON \
        -DTOLVANE_TESTS=OFF -DTOLVANE_BENCH=OFF >/dev/null
    cmake --build "$fuzz_dir" -j "$jobs" --target fuzzers
    for seeds in "$top"/fuzz/seeds/*/; do
        target=$(basename "$seeds")
        # A fresh corpus each time; the seeds stay as they are.
        corpus="$fuzz_dir/smoke/$target"
        rm -rf "$corpus"
        mkdir -p "$corpus"
        log="$fuzz_dir/smoke/$target.log"
        if ! "$fuzz_dir/bin/fuzz_$target" -max_total_time="$seconds" -timeout=20 \
            -rss_limit_mb=2560 -artifact_prefix="$fuzz_dir/smoke/$target-" -print_final_stats=1 \
            "$corpus" "$seeds" >"$log" 2>&1; then
            tail -n 60 "$log" >&2
            echo "fuzz_$target found a failure; the input is in $fuzz_dir/smoke/" >&2
            exit 1
        fi
        echo "fuzz_$target: $(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs in ${seconds} s, no finding"
    done
    ;;
fuzz)
    target=${2:?usage: ./tolvane.sh fuzz TARGET SECONDS}
    seconds=${3:-60}
    install_missing "${packages[@]}" "${fuzz_packages[@]}"
    fuzz_dir=${FUZZ_BUILD_DIR:-$top/build-fuzz}
    cmake -S "$top" -B "$fuzz_dir" -DCMAKE_CXX_COMPILER=clang++ -DTOLVANE_FUZZ=ON \
        -DTOLVANE_TESTS=OFF -DTOLVANE_BENCH=OFF >/dev/null
    cmake --build "$fuzz_dir" -j "$jobs" --target "fuzz_$target"
    corpus="$fuzz_dir/corpus/$target"
    mkdir -p "$corpus"
    exec "$fuzz_dir/bin/fuzz_$target" -max_total_time="$seconds" "$corpus" "$top/fuzz/seeds/$target"
    ;;
-h | --help | help)
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
    ;;
*)
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
