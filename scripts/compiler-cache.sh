# Sourced by the scripts that build, before they configure.
#
# The compiler cache stops the build at its first compile when it cannot
# write its folder (an XDG_CACHE_HOME or CCACHE_DIR of another user, a
# read-only disk): "ccache: error: Failed to create directory ...". Its
# folders are tried here as it would use them; where one cannot be written
# the build goes without the cache (CCACHE_DISABLE, which it honours by
# calling the compiler alone), and a line says so.
kovra_compiler_cache() {
  command -v ccache >/dev/null 2>&1 || return 0
  [ -z "${CCACHE_DISABLE:-}" ] || return 0
  local key dir probe why
  for key in cache_dir temporary_dir; do
    dir=$(ccache --get-config "$key" 2>/dev/null) || continue
    [ -n "$dir" ] || continue
    if why=$(mkdir -p -- "$dir" 2>&1) && probe=$(mktemp -p "$dir" .kovra-probe.XXXXXX 2>&1); then
      rm -f -- "$probe"
      continue
    fi
    [ -n "$why" ] || why=$probe
    echo "scripts/$(basename "$0"): the compiler cache's folder $dir cannot be written (${why##*: }): building without the cache" >&2
    export CCACHE_DISABLE=1
    return 0
  done
}
kovra_compiler_cache
