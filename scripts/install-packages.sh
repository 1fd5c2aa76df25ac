#!/usr/bin/env bash
# Installs those of the Debian packages below that are missing, and those named as arguments.
# Knows Debian 12 (Firebird 3) and Debian 13 (Firebird 4).
set -euo pipefail

release=$(. /etc/os-release && echo "${VERSION_CODENAME-}")
case $release in
  bookworm) firebird=3.0 clang_runtime=libclang-rt-14-dev ;;
  trixie) firebird=4.0 clang_runtime=libclang-rt-19-dev ;;
  *)
    echo "Unknown Debian release '$release': this knows bookworm (12) and trixie (13)" >&2
    exit 1
    ;;
esac

packages=(
  # Building
  make g++ cmake ninja-build ccache python3 python3-dev python3-pip python3-setuptools python3-wheel
  python3-venv
  firebird-dev
  # Checking
  libgtest-dev libgmock-dev clang clang-format clang-tidy "$clang_runtime" tzdata
  # The database engine behind the stand-in client
  "firebird$firebird-server-core" "firebird$firebird-utils"
  # Peers of the tests and benchmarks
  openssl libssl-dev ca-certificates gnutls-bin libnss3-tools
  python3-cryptography python3-cryptography-vectors
  microsocks tinyproxy-bin
  lighttpd lighttpd-mod-openssl libcurl4-openssl-dev python3-websockets
  nlohmann-json3-dev python3-bson
  valgrind
  "$@"
)

missing=()
for package in "${packages[@]}"; do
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
