#!/usr/bin/env bash
# Installs the build into a scratch prefix, builds examples/library (the
# README's ten-line program) against the installed package with
# find_package(covsolve), and runs it on an example instance.
#
#   install_test.sh <build folder> <source folder>
set -euo pipefail
build=$1 source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" > "$scratch/install.log"
for file in include/covsolve/covsolve.h include/covsolve/option_table.h include/covsolve/version.h lib/libcovsolve.a bin/covsolve bin/randinst \
            lib/cmake/covsolve/covsolveConfig.cmake; do
  [ -e "$scratch/prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
cmake -S "$source/examples/library" -B "$scratch/example" \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" > "$scratch/configure.log"
cmake --build "$scratch/example" > "$scratch/build.log"
output=$("$scratch/example/optimal_cost" "$source/examples/random-100x300-seed2.txt")
[ "$output" = "optimal 307" ] || { echo "optimal_cost printed: $output" >&2; exit 1; }
"$scratch/example/optimal_cost" "$scratch/missing.txt" 2> "$scratch/error.txt" && exit 1
grep -q "missing.txt" "$scratch/error.txt" || { cat "$scratch/error.txt" >&2; exit 1; }
echo "installed, built against and ran: $output"
