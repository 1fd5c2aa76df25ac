#!/usr/bin/env bash
# Installs the Debian packages that one command of the Makefile needs and that are missing.
#
#   install-packages.sh [LEVEL] [PACKAGE...]   install LEVEL's packages and PACKAGEs (LEVEL: check)
#   install-packages.sh --only PACKAGE...      install only PACKAGEs
#   install-packages.sh --list RELEASE LEVEL   print LEVEL's packages for RELEASE, one a line
#
# Each level holds those before it: demo builds the module and the stand-in client, runs the demo
# and installs the module with pip; test adds the peers of the tests and benchmarks; check adds the
# sanitizers' runtimes, clang-format and clang-tidy. Knows Debian 12 (Firebird 3) and Debian 13
# (Firebird 4).
set -euo pipefail

# The packages of LEVEL on RELEASE, one a line.
packages() {
  local firebird clang_runtime wheel=()
  case $1 in
    bookworm) firebird=3.0 clang_runtime=libclang-rt-14-dev wheel=(python3-wheel) ;;
    trixie) firebird=4.0 clang_runtime=libclang-rt-19-dev ;; # its setuptools makes wheels itself
    *)
      echo "Unknown Debian release '$1': this knows bookworm (12) and trixie (13)" >&2
      return 1
      ;;
  esac
  local demo=(
    make g++ cmake ninja-build ccache python3 python3-dev
    # pip install . in a virtual environment that sees Debian's setuptools
    python3-venv python3-setuptools "${wheel[@]}"
    # Firebird's header, for the stand-in client
    firebird-dev
    # The database engine behind the stand-in client, and isql-fb, which creates a database
    "firebird$firebird-server-core" "firebird$firebird-utils"
  )
  local test=(
    libgtest-dev libgmock-dev libssl-dev
    tzdata openssl ca-certificates gnutls-bin libnss3-tools
    python3-cryptography python3-cryptography-vectors
    microsocks tinyproxy-bin
    lighttpd lighttpd-mod-openssl libcurl4-openssl-dev python3-websockets
    nlohmann-json3-dev libsimdjson-dev rapidjson-dev libbson-dev python3-bson
    valgrind # the constant-time tests run under memcheck
  )
  local check=(clang clang-format clang-tidy "$clang_runtime")
  case $2 in
    demo) printf '%s\n' "${demo[@]}" ;;
    test) printf '%s\n' "${demo[@]}" "${test[@]}" ;;
    check) printf '%s\n' "${demo[@]}" "${test[@]}" "${check[@]}" ;;
    *)
      echo "Unknown level '$2': demo, test or check" >&2
      return 1
      ;;
  esac
}

release=$(. /etc/os-release && echo "${VERSION_CODENAME-}")
case ${1-} in
  --list)
    packages "${2-}" "${3-}"
    exit
    ;;
  --only) shift && list= ;;
  demo | test | check) list=$(packages "$release" "$1") && shift ;;
  *) list=$(packages "$release" check) ;;
esac
mapfile -t wanted < <([[ -z $list ]] || echo "$list"; (($#)) && printf '%s\n' "$@")

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query --show --showformat='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ $status == installed ]] || missing+=("$package")
done
((${#missing[@]})) || exit 0

as_root=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them as root (apt-get install ...), or install sudo and run this again." >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
