#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the programs need, when missing.
# Run as root it calls apt-get itself; otherwise it prints the command to run.
set -euo pipefail

packages=(
  build-essential cmake ninja-build git pkg-config   # compilers and the build
  clang libclang-rt-14-dev libtsan2                  # fuzz targets and sanitizer runtimes
  libgtest-dev libgmock-dev libbenchmark-dev         # tests and benchmarks
  bison                                              # the model compiler's parser tables
  libpugixml-dev libxml2-utils                       # XML documents, and xmllint for their tests
  qt6-base-dev dbus xvfb                             # the wizard and the calculator, headless tests
  fonts-dejavu-core                                  # dialog text in headless tests and screenshots
  tcc linux-perf valgrind                            # the compile benchmark, by hand
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

command=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:"
  echo "  apt-get update && ${command[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
"${command[@]}"
