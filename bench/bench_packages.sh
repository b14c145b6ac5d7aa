# Sourced by the comparison scripts of bench/.
#
#   install_packages PACKAGE...
#
# Installs the Debian packages that are missing, with apt-get as root or
# through sudo (running apt-get update once when the first attempt fails).
# Returns 1, after saying why on standard error, when they cannot be had.
install_packages() {
  local need=() package apt_get
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || need+=("$package")
  done
  ((${#need[@]} == 0)) && return 0
  if [[ $(id -u) -eq 0 ]]; then
    apt_get=(apt-get)
  elif command -v sudo >/dev/null 2>&1; then
    apt_get=(sudo apt-get)
  else
    echo "missing ${need[*]} and neither root nor sudo to install them" >&2
    return 1
  fi
  echo "== installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${apt_get[@]}" install -y "${need[@]}" >/dev/null 2>&1 ||
    { "${apt_get[@]}" update >/dev/null 2>&1 && "${apt_get[@]}" install -y "${need[@]}" >/dev/null; } || {
    echo "could not install ${need[*]}" >&2
    return 1
  }
}
