#!/bin/sh
# `make uninstall` against a manifest of the test's own: every file it lists
# goes from under DESTDIR, names with blanks included, and a file it does not
# list stays, as do the folders; without a manifest the rule says so, fails
# and removes nothing.
#
#   sh tests/packaging/uninstall_test.sh <source-tree>
set -u
source=${1:?usage: uninstall_test.sh <source-tree>}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
# The make that runs CTest may lend its job server; this one needs none.
unset MAKEFLAGS MFLAGS MAKELEVEL

fail() {
  echo "FAILED: $*"
  exit 1
}

uninstall() {
  make -s -C "$source" uninstall MANIFEST="$1" DESTDIR="$work/stage" 2>&1
}

# The files left under the stage, one a line.
left() {
  (cd "$work/stage" && find . -type f | sort)
}

mkdir -p "$work/stage/usr/bin" "$work/stage/usr/share/man/man6" "$work/stage/usr/share/a folder"
for file in /usr/bin/bulls-and-cows /usr/share/man/man6/bulls-and-cows.6 \
  "/usr/share/a folder/a file"; do
  echo installed >"$work/stage$file"
  echo "$file" >>"$work/manifest"
done
echo mine >"$work/stage/usr/bin/other"

out=$(uninstall "$work/manifest") || fail "make uninstall: $out"
[ "$(left)" = "./usr/bin/other" ] || fail "left after make uninstall: $(left)"
# Folders stay, the emptied ones too: the rule cannot tell which of them the
# install made.
[ -d "$work/stage/usr/share/a folder" ] || fail "make uninstall removed an emptied folder"

out=$(uninstall "$work/no-manifest") && fail "status 0 without a manifest: $out"
case $out in
  *"no install manifest"*) ;;
  *) fail "no word of the missing manifest: $out" ;;
esac
[ "$(left)" = "./usr/bin/other" ] || fail "left without a manifest: $(left)"
echo "make uninstall removed exactly the files of its manifest"
