#!/bin/sh
# Prints one line for each tool whose absence skipped tests in the last run,
# from the run folder (see run_record.h):
#
#   sh tests/support/skipped.sh <run-folder>
set -u
for file in "${1:?usage: skipped.sh <run-folder>}"/skipped/*; do
  [ -f "$file" ] || continue
  tool=$(basename "$file")
  count=$(sort -u "$file" | wc -l)
  echo "SKIPPED: $tool missing - $count process tests skipped (install $tool; in CI they fail)"
done
exit 0
