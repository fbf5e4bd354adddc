# Shared by the checks' own tests: the check (named by $check) passes on the
# checkout, and plant FILE LINE must make it fail on a copy of src/ with LINE
# added to FILE.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$check" "$here/src" >/dev/null

plant() {
  rm -rf "$work/src" && cp -r "$here/src" "$work/src"
  echo "$2" >>"$work/src/$1"
  if "$check" "$work/src" 2>/dev/null; then
    echo "not refused: $2 in $1" >&2
    exit 1
  fi
}
