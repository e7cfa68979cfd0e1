#!/bin/sh
# package_lifecycle.sh DEB: the package's life on a scratch root, as a sysop lives it:
# installed with dpkg, two instances of the unit enabled with systemctl, the same
# package installed again over itself (an upgrade), removed, purged. The root is an
# overlay over this machine's own root, in a mount namespace of its own (root only),
# so the machine is left as it was. After each step it prints the links to the unit
# under /etc/systemd/system and whether they lead to a file, then every file that the
# steps left in the root, but dpkg's own records and caches.
set -eu
if [ "${1:-}" != --inside ]; then
  [ $# -eq 1 ] || { echo "usage: $0 DEB" >&2; exit 2; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$1" "$work/petrel.deb"
  unshare --mount --propagation private sh "$0" --inside "$work"
  exit
fi
work=$2
root=$work/root
mkdir -p "$work/layer" "$root"
mount -t tmpfs tmpfs "$work/layer"
mkdir "$work/layer/upper" "$work/layer/work"
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/layer/upper,workdir=$work/layer/work" \
  "$root"
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
cp "$work/petrel.deb" "$root/tmp/petrel.deb"

chroot "$root" sh -eu <<'STEPS'
links() {
  find /etc/systemd/system -name 'petrel-bridge@*.service' -type l | sort | while read -r l; do
    if [ -e "$l" ]; then state="a file"; else state=dangling; fi
    echo "$l -> $(readlink "$l") ($state)"
  done
}
# A link to a unit of another install, for a board of its own: the package's removal
# leaves it alone.
mkdir -p /opt/board2 /etc/systemd/system/multi-user.target.wants
printf '[Unit]\nDescription=another install\n' >/opt/board2/petrel-bridge@.service
ln -s /opt/board2/petrel-bridge@.service \
  /etc/systemd/system/multi-user.target.wants/petrel-bridge@other.service
dpkg -i --force-architecture /tmp/petrel.deb >/dev/null 2>&1
echo "== installed"
links
systemctl enable petrel-bridge@bbs petrel-bridge@nodes >/dev/null 2>&1
echo "== enabled"
links
echo "petrel-bridge@bbs: $(systemctl is-enabled petrel-bridge@bbs)"
dpkg -i --force-architecture /tmp/petrel.deb >/dev/null 2>&1
echo "== upgraded"
links
echo "petrel-bridge@bbs: $(systemctl is-enabled petrel-bridge@bbs)"
dpkg -r petrel >/dev/null 2>&1
echo "== removed"
links
dpkg -P petrel >/dev/null 2>&1
echo "== purged"
links
echo "dpkg: $(dpkg-query -W -f='${db:Status-Status}' petrel 2>&1 || true)"
rm -rf /tmp/petrel.deb /opt/board2 \
  /etc/systemd/system/multi-user.target.wants/petrel-bridge@other.service
STEPS

echo "== left in the root"
cd "$work/layer/upper"
find . ! -type d ! -path './var/lib/dpkg/*' ! -path './var/log/*' ! -path './var/cache/*' \
  ! -path './tmp/*' | sort
