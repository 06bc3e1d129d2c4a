#!/bin/sh
# Runs every fuzzer built in <build-dir>/fuzz on a scratch copy of its seed
# corpus fuzz/corpus/<name>/ (so that the committed corpus is not flooded),
# passing the other arguments to libFuzzer:
#
#   sh fuzz/run.sh <build-dir> -runs=20000
#   sh fuzz/run.sh <build-dir> -max_total_time=120
#
# Exits non-zero when a fuzzer finds a fault; the input that shows it is kept
# in <build-dir>/fuzz/findings/.
set -u
if [ $# -lt 1 ]; then
  echo "usage: sh fuzz/run.sh <build-dir> [libFuzzer arguments...]" >&2
  exit 2
fi
build=$1
shift
corpora=$(cd "$(dirname "$0")" && pwd)/corpus
findings=$build/fuzz/findings
scratch=""
trap '[ -n "$scratch" ] && rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

status=0
ran=0
for fuzzer in "$build"/fuzz/*_fuzz; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer" _fuzz)
  mkdir -p "$findings" || exit 2
  scratch=$(mktemp -d) || exit 2
  [ -d "$corpora/$name" ] && cp -R "$corpora/$name/." "$scratch/"
  echo "== $name"
  if ! "$fuzzer" -artifact_prefix="$findings/$name-" "$@" "$scratch"; then
    echo "== $name found a fault: see $findings" >&2
    status=1
  fi
  rm -rf "$scratch"
  scratch=""
  ran=$((ran + 1))
done
if [ "$ran" -eq 0 ]; then
  echo "no fuzzers in $build/fuzz: configure with -DBC_FUZZ=ON and build" >&2
  exit 2
fi
exit $status
