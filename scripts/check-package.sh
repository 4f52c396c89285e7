#!/usr/bin/env bash
# Builds the Debian package from a Release build, unpacks it into a temporary
# root and checks the installed tree: the programs run, the desktop entry, the AppStream file
# and the MIME package validate, and lintian reports no errors.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release
rm -f build/release/ampliko_*.deb
(cd build/release && cpack -G DEB)
deb=$(ls build/release/ampliko_*.deb)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
share=$root/usr/share
fail() { echo "package check: $*" >&2; exit 1; }

"$root/usr/bin/ampliko" --version | grep -q '^ampliko ' || fail "ampliko --version"
"$root/usr/bin/ampliko-cli" --version | grep -q '^ampliko-cli ' || fail "ampliko-cli --version"
"$root/usr/bin/ampliko-cli" --demo -a --summary --quiet --data-dir "$root/data" >/dev/null || fail "ampliko-cli --demo"
desktop-file-validate "$share/applications/org.ampliko.Ampliko.desktop"
grep -q '^Exec=ampliko %F$' "$share/applications/org.ampliko.Ampliko.desktop" || fail "desktop entry does not open files"
appstreamcli validate --no-net "$share/metainfo/org.ampliko.Ampliko.metainfo.xml"
xmllint --noout "$share/mime/packages/ampliko.xml"
# The MIME package builds a database, and names the kinds the desktop entry opens.
mkdir -p "$root/mime/packages" && cp "$share/mime/packages/ampliko.xml" "$root/mime/packages/"
update-mime-database "$root/mime" 2>/dev/null
for kind in application/x-abif application/x-scf application/x-sff application/x-ampliko-project; do
    grep -q ":$kind:" "$root/mime/globs2" || fail "$kind has no file names"
done
for size in 16 22 24 32 48 64 128 256; do
    [ -s "$share/icons/hicolor/${size}x${size}/apps/ampliko.png" ] || fail "no ${size}x${size} icon"
done
zcat "$share/man/man1/ampliko-cli.1.gz" | grep -q 'EXIT STATUS' || fail "man page"
for picture in $(grep -o 'images/[a-z0-9-]*\.png' "$share/ampliko/manual.html" | sort -u); do
    [ -s "$share/ampliko/$picture" ] || fail "the manual's $picture is missing"
done
if command -v lintian >/dev/null; then
    lintian --allow-root --fail-on error "$deb"
fi
# On a machine of its own (CI), the package is installed and removed for real.
if [ "${AMPLIKO_CHECK_INSTALL:-0}" = 1 ] && [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y "./$deb"
    ampliko-cli --version >/dev/null || fail "installed ampliko-cli does not run"
    [ -f /usr/share/man/man1/ampliko-cli.1.gz ] || fail "installed man page"
    # The desktop database is rebuilt by a trigger that may still be settling: asked a few times.
    opens=false
    for _ in 1 2 3 4 5; do
        gio mime application/x-abif 2>/dev/null | grep -q 'org.ampliko.Ampliko.desktop' && opens=true && break
        sleep 1
    done
    $opens || { gio mime application/x-abif >&2 || true; fail "ABIF files do not open in Ampliko"; }
    DEBIAN_FRONTEND=noninteractive apt-get remove -y ampliko
    [ ! -e /usr/bin/ampliko ] && [ ! -e /usr/share/applications/org.ampliko.Ampliko.desktop ] || fail "removal left files"
fi
echo "package check: $(basename "$deb") is fine"
