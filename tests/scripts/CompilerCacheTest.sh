#!/usr/bin/env bash
# Each case compiles a file through the compiler cache, as the build does,
# after the scripts' check of its folder: the compile goes in every case;
# where the folder cannot be written (the compile alone fails there) a line
# names it and the cache is left out, and where it can the cache is used.
set -uo pipefail
helper=$1 compiler=$2
command -v ccache >/dev/null 2>&1 || { echo "no compiler cache installed"; exit 77; }
umask 022
# Root may write a folder of mode 555: the cases run as another user then,
# whose way to the fixture must be open. A TMPDIR of root's own (mode 700)
# is not, so the fixture goes in the shared temporary folder instead.
as=()
[ "$(id -u)" -ne 0 ] || as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
base=${TMPDIR:-/tmp}
[ ${#as[@]} -eq 0 ] || base=/tmp
work=$(mktemp -d -p "$base")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/out" "$work/open" "$work/shut" && chmod 777 "$work/out" "$work/open" && chmod 555 "$work/shut"
touch "$work/file"
printf 'int one() { return 1; }\n' >"$work/one.cpp"
if [ ${#as[@]} -ne 0 ] && ! "${as[@]}" test -r "$work/one.cpp"; then
  echo "the user the cases run as cannot reach $work"; exit 77
fi

failed=0
fail() { echo "FAIL: $case: $*"; failed=1; }
run() { # run <with the check: 0|1> <variable=value>...
  local check=$1; shift
  env -u CCACHE_DIR -u CCACHE_DISABLE -u XDG_CACHE_HOME HOME="$work/out" "$@" "${as[@]}" bash -c '
    set -euo pipefail
    [ "$1" = 0 ] || . "$2"
    ccache "$3" -c "$4" -o "$5"' scripts/test "$check" "$helper" "$compiler" "$work/one.cpp" "$work/out/one.o" 2>&1
}

# case | the cache's setting | its folder, as the line names it (empty: it can be written)
cases=(
  "a cache folder under a file|XDG_CACHE_HOME=$work/file|$work/file/ccache"
  "a cache folder in a folder of mode 555|CCACHE_DIR=$work/shut/ccache|$work/shut/ccache"
  "a cache folder of mode 555|CCACHE_DIR=$work/shut|$work/shut"
  "a cache folder that can be written|XDG_CACHE_HOME=$work/open|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case setting folder <<<"$row"
  rm -f "$work/out/one.o"
  out=$(run 1 "$setting") || fail "the compile failed: $out"
  [ -f "$work/out/one.o" ] || fail "no object was made"
  line="scripts/test: the compiler cache's folder $folder cannot be written"
  if [ -n "$folder" ]; then
    grep -qF -- "$line" <<<"$out" || fail "no line names the folder: $out"
    grep -qF -- ": building without the cache" <<<"$out" || fail "the line says nothing of the build: $out"
    run 0 "$setting" >/dev/null && fail "the fixture's folder could be written after all"
  else
    [ -z "$out" ] || fail "a line where the cache can be written: $out"
    [ -n "$(find "$work/open/ccache" -type f -name '*R' 2>/dev/null)" ] || fail "the cache kept nothing of the compile"
  fi
done
exit $failed
