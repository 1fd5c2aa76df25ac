#!/usr/bin/env bash
# Follows the README on a machine that has never seen the project: a throwaway copy of a bare
# Debian root, with only git, make and sudo, where a new user with sudo clones the checkout's
# commit and takes STEPs, each timed, with the count of Debian packages installed after it.
#
#   fresh.sh [--root] RELEASE STEP...   RELEASE: bookworm (Debian 12) or trixie (Debian 13)
#
# STEPs: demo (`make demo`), first-try (the README's venv line, then its first try, as written),
# test (`make test`, which must build without a warning and with Firebird 4's engine tests on
# trixie). --root takes the steps as root instead of the new user.
#
# The bare root of each release is made once with debootstrap, from the package source that this
# machine uses, and kept outside the checkout, in ~/.cache/xelvantis/RELEASE-HASH (XDG_CACHE_HOME
# moves it), where HASH names how it was made: every checkout on the machine shares it. Each run
# writes to an overlay of its own on top of it, removed when the run ends, so nothing that an
# earlier run installed can hide a missing step. The packages that apt downloads and the new
# user's compiler cache are kept for the next run. Needs root rights.
set -euo pipefail

source=$(realpath "$(dirname "$0")/..")
roots=${XDG_CACHE_HOME:-$HOME/.cache}/xelvantis
user=newcomer uid=1000 # the new user, who owns the kept compiler cache
unused_days=14         # a root that no run has used for this long is removed

fail() {
  echo "fresh.sh: $*" >&2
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

# Makes the bare root unless it is there, under an exclusive lock, then holds a shared lock on it
# until this run ends: concurrent runs wait for one to make it, and no run removes a root in use.
make_root() {
  mkdir -p "$roots"
  exec 8>"$root.lock"
  flock 8
  if [[ ! -e $root/.made ]]; then
    command -v debootstrap >/dev/null || fail "debootstrap is missing: install the package debootstrap"
    local from
    from=$(mirror)
    [[ -n $from ]] || fail "no package source for this release in /etc/apt: cannot make the root"
    echo "Making a bare $release root in $root from $from ($root.log)"
    rm -rf "$root"
    debootstrap --variant=minbase --include="$(tr ' ' , <<<"$added")" "$release" "$root" "$from" \
      >"$root.log" 2>&1 || fail "debootstrap of $release failed; see $root.log"
    rm -rf "$root"/var/cache/apt/archives/*.deb
    printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    remove_unused
  fi
  touch "$root/.made" # also when it was used last
  flock -s 8
}

# Removes the roots of other recipes, or half made, that no run has used for a while and none
# uses now.
remove_unused() {
  local other stamp
  for other in "$roots"/{bookworm,trixie,debian13}-*/; do
    other=${other%/}
    [[ -d $other ]] || continue
    stamp=$other/.made
    [[ -e $stamp ]] || stamp=$other
    [[ $other != "$root" && -n $(find "$stamp" -maxdepth 0 -mtime +"$unused_days") ]] || continue
    (flock -n 9 && echo "Removing $other, unused for $unused_days days" &&
      rm -rf "$other" "$other.log") 9>"$other.lock" || true
  done
}

# In a mount and process namespace of its own, so that nothing stays mounted or running when it
# ends, however it ends: mounts the run's overlay, moves into it as the whole file system (a
# chroot would keep the tests from making user namespaces), and takes the steps there.
enter() {
  local merged=$run/merged
  mount --make-rprivate /
  mount -t overlay overlay -o "lowerdir=$root,upperdir=$run/upper,workdir=$run/work" "$merged"
  mount -t overlay overlay \
    -o "lowerdir=$archives,upperdir=$run/archives-upper,workdir=$run/archives-work" \
    "$merged/var/cache/apt/archives"
  mount -t proc proc "$merged/proc"
  mount --bind /dev "$merged/dev"
  mount -t devpts devpts "$merged/dev/pts" -o newinstance,ptmxmode=0666
  mount -t tmpfs shm "$merged/dev/shm"
  [[ -n $as_root ]] || mount --bind "$compiler_cache" "$merged/home/$user/.cache/ccache"
  mkdir -p "$merged/.old"
  cd "$merged"
  pivot_root . .old
  cd /
  umount -l /.old
  rmdir /.old
  # Root keeps a compiler cache of its own in the copy, which goes with it.
  local as=(setpriv --reuid="$uid" --regid="$uid" --init-groups) home=/home/$user
  [[ -z $as_root ]] || as=() home=/root
  exec "${as[@]}" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME="$home" \
    USER="${as_root:-$user}" LANG=C.UTF-8 TERM=dumb CI="${CI-}" JOBS="${JOBS-}" \
    /bin/bash -c 'cd ~/xelvantis && scripts/fresh.sh --inside "$@"' bash "$@"
}

# Inside the copy: takes each step, timed, and counts the packages after it.
inside() {
  local step start
  grep -q "VERSION_CODENAME=$1" /etc/os-release || fail "the root is not $1"
  shift
  echo "Packages installed: $(packages) in the bare root"
  for step in "$@"; do
    start=$SECONDS
    case $step in
      demo) make demo ;;
      first-try) scripts/first-try.sh ;;
      test) test_all ;;
      *) fail "unknown step '$step': demo, first-try or test" ;;
    esac
    echo "Step $step as $(id -un): $((SECONDS - start)) s, packages installed: $(packages)"
  done
}

packages() { dpkg -l | grep -c ^ii; }

test_all() {
  # The packages first, so that the log of the build holds only the compiler's words.
  make packages-test
  mkdir -p build
  make test 2>&1 | tee build/test.log
  ((PIPESTATUS[0] == 0)) || exit 1
  if grep -q 'warning:' build/test.log; then
    echo "The build has warnings (build/test.log)" >&2
    exit 1
  fi
  if grep -q VERSION_CODENAME=trixie /etc/os-release; then
    local engine_tests
    engine_tests=$(ctest --test-dir build/release -N -R '^(Firebird4Engine|ObjectInterface)\.' |
      sed -n 's/^Total Tests: //p')
    ((engine_tests >= 6)) || fail "the Firebird 4 engine tests are missing"
  fi
}

if [[ ${1-} == --inside ]]; then
  shift
  inside "$@"
  exit
fi

# Read whole before it runs, so that an edit of this file cannot change a run under way.
main() {
  as_root=
  if [[ ${1-} == --root ]]; then
    as_root=root
    shift
  fi
  release=${1-}
  [[ $release == bookworm || $release == trixie ]] || fail "the release is bookworm or trixie, not '$release'"
  shift
  (($#)) || fail "no step: demo, first-try or test"
  ((EUID == 0)) || fail "needs root rights, to make the root and to enter it"
  added="git make sudo"
  root=$roots/$release-$(printf '%s\n' "$release" "$added" "minbase 1" | sha256sum | cut -c 1-16)
  make_root

  archives=$roots/$release-archives # the packages that apt downloaded, for every run
  compiler_cache=$roots/ccache-$user
  mkdir -p "$archives" "$roots/runs"
  [[ -d $compiler_cache ]] || { mkdir "$compiler_cache" && chown "$uid:$uid" "$compiler_cache"; }
  run=$(mktemp -d "$roots/runs/$release-XXXXXX")
  trap 'umount "$run/merged" 2>/dev/null || true; rm -rf "$run"' EXIT
  mkdir -p "$run"/{upper,work,merged,archives-upper/partial,archives-work}

  # The new user, with sudo and no password, and the clone of this checkout's commit, in the copy,
  # before it is entered; the clone does not take what is not committed.
  mount -t overlay overlay -o "lowerdir=$root,upperdir=$run/upper,workdir=$run/work" "$run/merged"
  chroot "$run/merged" useradd --create-home --uid "$uid" --shell /bin/bash "$user"
  echo "$user ALL=(ALL) NOPASSWD: ALL" >"$run/merged/etc/sudoers.d/$user"
  printf '127.0.1.1\t%s\n' "$(hostname)" >>"$run/merged/etc/hosts"
  # The copy is thrown away: dpkg need not wait for each file to reach the disk.
  echo force-unsafe-io >"$run/merged/etc/dpkg/dpkg.cfg.d/throwaway"
  local home=$run/merged/home/$user
  [[ -z $as_root ]] || home=$run/merged/root
  git clone --quiet --no-hardlinks "$source" "$home/xelvantis"
  mkdir -p "$run/merged/home/$user/.cache/ccache"
  [[ -n $as_root ]] || chown -R "$uid:$uid" "$home"
  umount "$run/merged"

  export -f enter inside fail
  export root run archives compiler_cache user uid as_root
  status=0
  unshare --mount --pid --fork bash -c 'set -euo pipefail; enter "$@"' bash "$release" "$@" || status=$?

  # Keeps what apt downloaded for the next run.
  (
    flock 9
    find "$run/archives-upper" -maxdepth 1 -name '*.deb' -exec mv -n -t "$archives" {} +
  ) 9>"$archives.lock"
  exit "$status"
}

main "$@"
