#!/usr/bin/env bash
# Builds the .deb with CPack, unpacks it into a fresh root (as dpkg would install it) and
# starts the installed game offscreen from there, with a home of its own, in an empty
# working directory. Checks what the package holds and that no path of this machine's
# source tree is inside the installed programs.
#   deb_install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/pkg/*.deb)
dpkg-deb --info "$deb" >"$work/info"
grep -q "^ Package: jollop$" "$work/info"
grep -q "^ Section: games$" "$work/info"
grep -q "^ Depends: .*libsdl2" "$work/info"
dpkg-deb -x "$deb" "$work/root"
root=$work/root

for f in usr/bin/jollop usr/bin/jollop-server usr/bin/jollop-sim usr/bin/jollop-levels usr/bin/jollop-tables \
         usr/share/applications/org.jollop.Jollop.desktop usr/share/metainfo/org.jollop.Jollop.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/org.jollop.Jollop.png usr/share/icons/hicolor/256x256/apps/org.jollop.Jollop.png \
         usr/share/man/man6/jollop.6 usr/share/man/man8/jollop-server.8 usr/share/man/man1/jollop-sim.1 \
         usr/share/doc/jollop/copyright usr/share/jollop/resources/settings.json; do
  [ -e "$root/$f" ] || { echo "the package lacks /$f"; exit 1; }
done

# The programs hold no path of the build machine's source tree.
for p in "$root"/usr/bin/*; do
  if grep -qF "$source/resources" "$p"; then echo "$(basename "$p") holds the source tree's path"; exit 1; fi
done

# The installed game starts offscreen and draws its first screens from the installed data.
mkdir -p "$work/home" "$work/cwd"
cd "$work/cwd"
env -i PATH=/usr/bin:/bin HOME="$work/home" SDL_AUDIODRIVER=dummy \
  "$root/usr/bin/jollop" --screenshot "$work/shot.png" --after 3 >"$work/game.log" 2>&1 ||
  { cat "$work/game.log"; exit 1; }
[ -s "$work/shot.png" ] || { echo "no screenshot"; cat "$work/game.log"; exit 1; }
grep -q "No resources folder found" "$work/game.log" && { cat "$work/game.log"; exit 1; }
# Save data went to the XDG data folder under the home, nothing to the working directory.
[ -d "$work/home/.local/share/jollop" ] || { echo "no save data under ~/.local/share/jollop"; exit 1; }
[ -z "$(ls -A "$work/cwd")" ] || { echo "the game wrote into the working directory:"; ls -A "$work/cwd"; exit 1; }
"$root/usr/bin/jollop" --version
echo "installed and started: $(basename "$deb")"
