#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the programs need.
# Idempotent: when everything is present it installs nothing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-connectivity-dev
  qt6-webengine-dev qt6-webengine-dev-tools qt6-qpa-plugins libqt6svg6
  # the toolkit's own texts (print preview, dialogs, buttons) in French and Chinese
  qt6-translations-l10n
  # the C locales of the three languages
  locales
  # platform layers
  libsqlite3-dev libudev-dev libxlsxwriter-dev libreoffice-calc-nogui
  libxcb1-dev libxcb-xkb-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev poppler-utils
  xvfb xauth openbox x11-utils xdotool imagemagick
  # the accessibility bus through which a test reads the program as a screen reader does
  at-spi2-core dbus-daemon
  # fonts the pages are drawn with
  fonts-liberation2 fonts-noto-cjk
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

# The C locales the languages switch to: en_US, fr_FR and zh_CN in UTF-8, generated once.
generate_locales() {
  local wanted=(en_US.UTF-8 fr_FR.UTF-8 zh_CN.UTF-8)
  local available
  available="$(locale -a)"
  local absent=()
  for l in "${wanted[@]}"; do
    # locale -a spells the charset "utf8"
    if ! grep -qxF "${l%.UTF-8}.utf8" <<<"$available"; then absent+=("$l"); fi
  done
  [ ${#absent[@]} -eq 0 ] && return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
  for l in "${absent[@]}"; do
    # Enable the commented entry, or add it when the file has none.
    local entry="${l//./[.]} UTF-8"
    if grep -qE "^# *${entry}\$" /etc/locale.gen 2>/dev/null; then
      "${as_root[@]}" sed -i -E "s/^# *(${entry})\$/\\1/" /etc/locale.gen
    elif ! grep -qE "^${entry}\$" /etc/locale.gen 2>/dev/null; then
      echo "$l UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
    fi
  done
  "${as_root[@]}" locale-gen
}

if [ ${#missing[@]} -eq 0 ]; then
  generate_locales
  exit 0
fi

# Root installs directly; anyone else goes through sudo, and without it there is nothing to try.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    {
      echo "install-deps.sh: these packages are missing: ${missing[*]}"
      echo "Installing them needs root, and sudo is not installed. Either run this script as root:"
      echo "  su -c 'bash $0'"
      echo "or, as root, install them yourself:"
      echo "  apt-get install --no-install-recommends ${missing[*]}"
    } >&2
    exit 1
  fi
  SUDO="sudo"
fi

# While another package manager (an unattended upgrade, a second build) holds apt's locks, wait
# for it up to this many seconds instead of failing at once.
lock_wait=${TANDREL_APT_LOCK_WAIT:-600}

export DEBIAN_FRONTEND=noninteractive
# sudo drops the caller's environment, so the frontend is set on the command itself; the messages
# stay in English, so that the lock message below is recognised whatever the user's language.
run_apt_get() {
  $SUDO env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@"
}

# apt-get update takes the package lists' lock without heeding DPkg::Lock::Timeout: retry it while
# the lock is busy.
update_package_lists() {
  local output waited=0
  until output=$(run_apt_get update 2>&1); do
    if ! grep -q 'Could not get lock' <<<"$output" || [ "$waited" -ge "$lock_wait" ]; then
      printf '%s\n' "$output" >&2
      return 1
    fi
    echo "install-deps.sh: another package manager holds apt's lock; waiting for it" >&2
    sleep 5
    waited=$((waited + 5))
  done
  printf '%s\n' "$output"
}

update_package_lists
run_apt_get install -y --no-install-recommends "${missing[@]}"
generate_locales
