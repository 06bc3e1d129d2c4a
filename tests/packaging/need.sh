# Included by the packaging checks: `need <command> <package>` goes on when
# the command is installed, `need_package <package>` when the package is.
# Otherwise they end the check, skipped with status 77 (CTest's
# SKIP_RETURN_CODE) and the line "needs <command> (package <package>)" that
# `make test` gathers into its summary; in CI (CI=true) a missing tool is a
# failure.
need() {
  command -v "$1" >/dev/null 2>&1 || missing "$1" "$2"
}
need_package() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ] ||
    missing "$1" "$1"
}
missing() {
  if [ "${CI:-}" = true ]; then
    echo "in CI (CI=true) every tool must be installed: $1 (package $2)"
    exit 1
  fi
  echo "needs $1 (package $2)"
  exit 77
}
