#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the converter need.
set -euo pipefail
packages=(
  build-essential cmake pkg-config g++-multilib clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg62-turbo-dev libfontconfig-dev libfreetype-dev libfribidi-dev libharfbuzz-dev libqpdf-dev libcairo2-dev
  fonts-liberation fonts-liberation2 fonts-dejavu-core fonts-noto-cjk fonts-ipafont-mincho fonts-ipafont-gothic fonts-nanum fonts-wqy-microhei fonts-lohit-deva
  fonts-crosextra-carlito fonts-crosextra-caladea fonts-wine fonts-urw-base35 ghostscript
  qpdf poppler-utils mupdf-tools python3-pypdf libharfbuzz-bin fontconfig
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
