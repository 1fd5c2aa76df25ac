#!/usr/bin/env bash
# A private Firebird for the tests, the benchmarks and the demo. Touches nothing of the system's.
#
#   firebird.sh root DIR               make DIR a Firebird root; point FIREBIRD and FIREBIRD_LOCK at it
#   firebird.sh run COMMAND...         run COMMAND with a root of its own, which is removed afterwards
#   firebird.sh create FILE [CLAUSES]  create a database with the embedded engine of the current root
#   firebird.sh database COMMAND...    `run`, with the path of a new database as one more argument
#   firebird.sh serve DIR PORT         be a server on 127.0.0.1 with DIR as its root; the one login
#                                      is SYSDBA with the password in FIREBIRD_PASSWORD
#   firebird.sh unpack                 fetch the server program into the build folder
set -euo pipefail

# Debian 12 has Firebird 3.0, whose engine is Engine12; Debian 13 has 4.0, whose engine is Engine13.
case $(. /etc/os-release && echo "${VERSION_CODENAME-}") in
  trixie) version=4.0 engine=Engine13 ;;
  *) version=3.0 engine=Engine12 ;;
esac
packaged=$(echo /usr/lib/*/firebird/$version)
unpacked=$(dirname "$(realpath "$0")")/../build/firebird-server

root() {
  if [[ ! -e $packaged/plugins/lib$engine.so ]]; then
    echo "Firebird is missing: install the package firebird$version-server-core" >&2
    exit 1
  fi
  # Made anew each time: a link or copy already there would take the new one inside it.
  mkdir -p "$1"
  rm -rf "$1/plugins" "$1/intl"
  ln -sfn "$packaged/plugins.conf" "$1/plugins.conf"
  if [[ $version == 3.0 ]]; then
    ln -s "$packaged/plugins" "$1/plugins"
  else
    # Firebird 4 refuses a plugin whose path leads through a link: hard links, or else copies.
    cp -al "$packaged/plugins" "$1" 2>/dev/null || cp -R "$packaged/plugins" "$1"
  fi
  cp -RL "$packaged/intl" "$1" # Behind a link, the engine does not load its character sets.
  cp "$packaged/firebird.msg" "$1"
  : >"$1/firebird.conf"
  export FIREBIRD=$1 FIREBIRD_LOCK=$1
}

run() {
  root "$(mktemp -d -t xelvantis-XXXXXX)"
  trap 'rm -rf "$FIREBIRD"' EXIT
  "$@"
}

create() {
  isql-fb -quiet -bail -user SYSDBA <<<"create database '$1' ${2-default character set UTF8};"
}

database() { run with_database "$@"; }

with_database() {
  create "$FIREBIRD/new.gdb"
  "$@" "$FIREBIRD/new.gdb"
}

# The server program in the unpacked package.
server() {
  if [[ $version == 3.0 ]]; then
    echo "$unpacked/usr/sbin/firebird"
  else
    echo "$unpacked/usr/lib/firebird/$version/bin/firebird"
  fi
}

# Installing the package would start a system service, so it is only unpacked.
unpack() {
  mkdir -p "$unpacked"
  (
    flock 9
    cd "$unpacked"
    [[ -x $(server) ]] && exit
    mkdir -p lists/partial
    apt=(apt-get -qq -o "Dir::State::Lists=$PWD/lists" -o Dir::Cache::pkgcache= \
      -o Dir::Cache::srcpkgcache= -o "APT::Sandbox::User=$(id -un)")
    apt-get -qq download firebird$version-server 2>/dev/null ||
      { "${apt[@]}" update && "${apt[@]}" download firebird$version-server; }
    dpkg-deb --extract firebird$version-server_*.deb .
    rm -r firebird$version-server_*.deb lists
  ) 9>"$unpacked/lock"
}

serve() {
  unpack
  root "$1"
  cat >"$1/firebird.conf" <<CONF
RemoteServicePort = $2
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $1/security.fdb
CONF
  # Debian's Firebird 4 reads its settings from /etc/firebird/4.0 alone, and ignores a
  # firebird.conf in its root. In a mount namespace of its own, the server (and the making of its
  # security database) sees the root's file there instead; every other process, and every other
  # server, keeps its own. A plain user makes the mount namespace in a user namespace of its own,
  # where it is root, and whose files outside stay the user's.
  if [[ $version != 3.0 && ${FIREBIRD_CONF_BOUND-} != "$1" ]]; then
    local isolate=(unshare --mount --propagation unchanged)
    ((EUID == 0)) || isolate=(unshare --user --map-root-user --mount --propagation unchanged)
    if ! "${isolate[@]}" true 2>/dev/null; then
      echo "firebird.sh: cannot start a Firebird $version server: its settings need a mount" \
        "namespace, which needs root or user namespaces (not in a chroot)" >&2
      exit 1
    fi
    # shellcheck disable=SC2016 # the inner shell expands its own arguments
    exec env FIREBIRD_CONF_BOUND="$1" "${isolate[@]}" bash -c \
      'mount --bind "$1/firebird.conf" "/etc/firebird/$2/firebird.conf" && exec "$3" serve "$1" "$4"' \
      bash "$1" "$version" "$(realpath "$0")" "$2"
  fi
  if [[ ! -e $1/security.fdb ]]; then
    create "$1/security.fdb" ""
    isql-fb -quiet -bail -user SYSDBA "$1/security.fdb" \
      <<<"create user SYSDBA password '${FIREBIRD_PASSWORD:?}'; commit;"
  fi
  # With a socket as its input, the server takes itself to be started by inetd.
  exec "$(server)" </dev/null
}

case ${1-} in
  root | run | create | database | serve | unpack) "$@" ;;
  *) sed -n '2,10s/^# \?//p' "$0" >&2 && exit 2 ;;
esac
