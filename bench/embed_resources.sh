#!/usr/bin/env bash
# Measures what embedding a large file costs a build: a scratch project embeds a file of N MB
# (default 20) with tessary_add_resources() into a small program, and the same with a file of one
# byte; the difference of the two build times is the cost of the bytes. Prints both times and the
# difference, and checks that the program finds all the bytes.
#
#   bench/embed_resources.sh [megabytes]
#
# Nothing is asserted on time: the figures depend on the machine and on whatever else it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes="${1:-20}"
repo="$PWD"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(embed_bench C CXX)
add_library(tessary_options INTERFACE)
target_compile_features(tessary_options INTERFACE cxx_std_20)
include("$repo/cmake/TessaryResources.cmake")
tessary_add_resources(bench_resources RESOURCES BENCHFILE DATABIN "\${PAYLOAD}")
add_executable(embedded_size main.cpp)
target_include_directories(embedded_size PRIVATE "$repo/common/settings/include")
target_link_libraries(embedded_size PRIVATE bench_resources tessary_options)
CMAKE
cat >"$work/main.cpp" <<'CPP'
#include <cstdio>
#include "settings/resource_table.h"
int main() {
  for (const auto& resource : tessary::fnProgramResources()) std::printf("%zu\n", resource.bytes.size());
}
CPP
head -c $((megabytes * 1024 * 1024)) /dev/urandom >"$work/large.bin"
printf x >"$work/small.bin"

# Seconds a configure-free build of the scratch project takes with `payload` embedded.
build_seconds() {
  local build="$work/build-$1"
  cmake -S "$work" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAYLOAD="$work/$1.bin" >/dev/null
  local start end
  start=$(date +%s.%N)
  cmake --build "$build" >/dev/null
  end=$(date +%s.%N)
  [ "$("$build/embedded_size")" = "$(stat -c %s "$work/$1.bin")" ] || { echo "FAILED: $1 embedded wrongly" >&2; exit 1; }
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }' 
}

small=$(build_seconds small)
large=$(build_seconds large)
printf 'build with a 1-byte resource:  %6.2f s\n' "$small"
printf 'build with a %d MB resource:    %6.2f s\n' "$megabytes" "$large"
printf 'cost of the %d MB:              %6.2f s\n' "$megabytes" "$(awk -v s="$small" -v l="$large" 'BEGIN { print l - s }')"
