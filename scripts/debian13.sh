#!/usr/bin/env bash
# Builds and tests the project in a Debian 13 root, on its compiler, its Python and its Firebird 4.
#
#   debian13.sh [COMMAND...]   run COMMAND in the root, in the checkout (by default the demo, every
#                              test and the README's install into a virtual environment)
#
# The root is made once with debootstrap, from the package source that this machine uses, with the
# packages of `make test` installed, and kept outside the checkout, in
# ~/.cache/xelvantis/debian13-HASH (XDG_CACHE_HOME moves it), where HASH names that list of packages:
# every checkout on the machine shares it, and a changed list makes a new one. Each run sees its own
# checkout in the root, its own build folder (build/debian13/build) and its own /tmp. Needs root
# rights.
set -euo pipefail

source=$(realpath "$(dirname "$0")/..")
cache=$source/build/debian13
inside=/xelvantis # where the checkout appears in the root
roots=${XDG_CACHE_HOME:-$HOME/.cache}/xelvantis
key=$("$source/scripts/install-packages.sh" --list trixie test | sha256sum | cut -c 1-16)
root=$roots/debian13-$key
unused_days=14 # a root of another list unused for this long is removed

fail() {
  echo "debian13.sh: $*" >&2
  exit 1
}

# The first package source of this machine that serves its own release.
mirror() {
  local release files
  release=$(. /etc/os-release && echo "${VERSION_CODENAME-}")
  files=$(find /etc/apt/sources.list /etc/apt/sources.list.d -maxdepth 1 -type f \
    \( -name sources.list -o -name '*.list' -o -name '*.sources' \) 2>/dev/null | sort)
  [[ -n $files ]] || return 0
  # shellcheck disable=SC2086 # one path a line, without blanks
  cat $files | awk -v release="$release" '
      /^[[:space:]]*#/ { next }
      $1 == "deb" {  # deb [options] URI suite components
        line = $0
        gsub(/\[[^]]*\]/, "", line)
        split(line, field)
        if (field[3] == release) { print field[2]; exit }
        next
      }
      /^[[:space:]]*$/ { if (uris != "" && suites ~ "(^| )" release "( |$)") { print uris; exit }
                         uris = suites = ""; next }
      tolower($1) == "uris:" { uris = $2 }
      tolower($1) == "suites:" { $1 = ""; suites = $0 " " }
      END { if (uris != "" && suites ~ "(^| )" release "( |$)") print uris }' | head -1
}

# Makes the root unless it is there, under an exclusive lock, then holds a shared lock on it until
# this run ends: concurrent runs wait for one to make it, and no run removes a root in use.
make_root() {
  mkdir -p "$roots"
  exec 8>"$root.lock"
  flock 8
  if [[ ! -e $root/.made ]]; then
    command -v debootstrap >/dev/null || fail "debootstrap is missing: install the package debootstrap"
    local from
    from=$(mirror)
    [[ -n $from ]] || fail "no package source for this release in /etc/apt: cannot make the root"
    echo "Making a Debian 13 root in $root from $from ($root.log)"
    rm -rf "$root"
    debootstrap --variant=minbase trixie "$root" "$from" >"$root.log" 2>&1 ||
      fail "debootstrap of trixie failed; see $root.log"
    printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    echo "Installing the packages of make test in the root ($root.log)"
    unshare --mount bash -c \
      'set -euo pipefail; enter bash -c "scripts/install-packages.sh test && apt-get clean"' \
      >>"$root.log" 2>&1 || { tail -40 "$root.log"; fail "the packages did not install in the root"; }
    remove_unused
  fi
  touch "$root/.made" # also when it was used last
  flock -s 8
}

# Removes the roots of other package lists, or half made, that no run has used for a while and
# none uses now.
remove_unused() {
  local other stamp
  for other in "$roots"/debian13-*/; do
    other=${other%/}
    stamp=$other/.made
    [[ -e $stamp ]] || stamp=$other
    [[ $other != "$root" && -n $(find "$stamp" -maxdepth 0 -mtime +"$unused_days") ]] || continue
    (flock -n 9 && echo "Removing $other, unused for $unused_days days" &&
      rm -rf "$other" "$other.log") 9>"$other.lock" || true
  done
}

# Runs in a mount namespace of its own, so that nothing stays mounted when it ends, however it ends.
enter() {
  mounted=()
  trap 'for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}"; done' EXIT
  bind() {
    mkdir -p "$2"
    mount --bind "$1" "$2"
    mounted+=("$2")
  }
  mount --make-rprivate /
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  bind /dev "$root/dev"
  mount -t devpts devpts "$root/dev/pts" -o newinstance,ptmxmode=0666 && mounted+=("$root/dev/pts")
  mount -t tmpfs shm "$root/dev/shm" && mounted+=("$root/dev/shm")
  bind "$source" "$root$inside"
  mkdir -p "$cache/build" "$cache/tmp"
  chmod 1777 "$cache/tmp"
  bind "$cache/build" "$root$inside/build"
  bind "$cache/tmp" "$root/tmp"

  # The host's compiler cache, so that a second run compiles only what changed.
  local cache_dir environment=()
  if cache_dir=$(ccache --get-config cache_dir 2>/dev/null) && [[ -n $cache_dir ]]; then
    mkdir -p "$cache_dir"
    bind "$cache_dir" "$root/ccache"
    environment+=(CCACHE_DIR=/ccache)
  fi
  chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root \
    LANG=C.UTF-8 TERM=dumb CI="${CI-}" JOBS="${JOBS-}" "${environment[@]}" \
    /bin/bash -c 'cd '"$inside"' && "$@"' bash "$@"
}

# The labels that run in the root.
labels='^(runtime|foundation|typemap|access|binding|python|crypto|security-core|security-pki|security-tls|security-web|constant-time)$'

default() {
  set -euo pipefail
  grep -q 'VERSION_CODENAME=trixie' /etc/os-release || { echo "The root is not Debian 13" >&2; exit 1; }
  [[ -e /usr/lib/x86_64-linux-gnu/firebird/4.0/plugins/libEngine13.so ]] ||
    { echo "The Firebird 4 engine is missing (firebird4.0-server-core)" >&2; exit 1; }
  make demo
  echo "Building everything (build/build.log)"
  make all JOBS="${JOBS:-$(nproc)}" >build/build.log 2>&1 || { tail -60 build/build.log; exit 1; }
  if grep -q 'warning:' build/build.log; then
    echo "The build on Debian 13 has warnings (build/build.log)" >&2
    exit 1
  fi
  scripts/firebird.sh unpack
  local engine_tests
  engine_tests=$(ctest --test-dir build/release -N -R '^(Firebird4Engine|ObjectInterface)\.' |
    sed -n 's/^Total Tests: //p')
  ((engine_tests >= 6)) || { echo "The Firebird 4 engine tests are missing" >&2; exit 1; }
  echo "Not run on Debian 13: the labels outside $labels"
  ctest --test-dir build/release --parallel "${JOBS:-$(nproc)}" --output-on-failure \
    --no-tests=error --label-regex "$labels"
  scripts/first-try.sh
}

if [[ ${1-} == --inside ]]; then
  shift
  "$@"
  exit
fi

((EUID == 0)) || fail "needs root rights, to make the root and to enter it"
export -f enter
export source cache root inside
make_root
(($#)) || set -- scripts/debian13.sh --inside default
exec unshare --mount bash -c 'set -euo pipefail; enter "$@"' bash "$@"
