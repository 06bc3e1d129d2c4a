#!/bin/sh
# Builds the game with profile-guided optimisation in the folder given, with
# g++: an instrumented Release build, a training run of redirected games,
# then the build that uses what the training recorded. Only `make bench
# PGO=1` calls it: a profile goes stale as the code changes and ties the
# build to one compiler, so no other build uses one.
set -eu
dir=$1
jobs=${JOBS:-2}
generate="-fprofile-generate -fprofile-update=single"
use="-fprofile-use -fprofile-partial-training -Wno-missing-profile"
CXX=g++ CC=gcc cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=$generate" >/dev/null
cmake --build "$dir" --target bulls-and-cows -j "$jobs"
find "$dir" -name '*.gcda' -delete
# Refused lines, guesses that get a score line, a long line, and the end.
python3 -c '
import sys
lines = [b"123", b"abcd", b"1123", b"  12 34 ", b"\"1\",2"] * 20000
sys.stdout.buffer.write(b"\r\n".join(lines) + b"\n" + b"7" * 100000 + b"\n0\r\n")' |
  "$dir/bulls-and-cows" >/dev/null
cmake -S . -B "$dir" "-DCMAKE_CXX_FLAGS=$use" >/dev/null
cmake --build "$dir" --target bulls-and-cows -j "$jobs"
