#!/usr/bin/env bash
# The release archives as a user meets them: each unpacked into an empty
# folder outside the repository, the sample wrapped with nothing from the
# source tree (natively, and with the Windows kestrel-wrap.exe under Wine,
# paths given the Windows way), the two outputs compared byte for byte, and
# the wrapped sample run on the test stand-in VM under Wine. Also: the
# checksum lists hold, the Linux tool needs no library beyond the C and C++
# runtimes, the Windows one imports only system DLLs. The Linux aarch64 tool,
# run under qemu's user-mode emulation, writes the same bytes as the x86_64 one.
#   tests/package/package_test.sh RIG_DIR STANDIN_JVM_DLL   (after scripts/package.sh)
set -uo pipefail
cd "$(dirname "$0")/../.."
rig=$1 standin=$2
version=$(sed -n 's/^project(Kestrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d /tmp/kestrel-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok   $*"; }

linux=kestrel-$version-linux-x86_64
windows=kestrel-$version-windows-x86_64
aarch64=kestrel-$version-linux-aarch64
mkdir -p "$work/linux" "$work/windows" "$work/aarch64" "$work/app"
tar -xzf "dist/$linux.tar.gz" -C "$work/linux" || fail "cannot unpack $linux.tar.gz"
tar -xzf "dist/$aarch64.tar.gz" -C "$work/aarch64" || fail "cannot unpack $aarch64.tar.gz"
(cd "$work/windows" && cmake -E tar xf "$OLDPWD/dist/$windows.zip") || fail "cannot unpack $windows.zip"
linuxDir=$work/linux/$linux
windowsDir=$work/windows/$windows
aarch64Dir=$work/aarch64/$aarch64

for dir in "$linuxDir" "$windowsDir" "$aarch64Dir"; do
  (cd "$dir" && sha256sum --quiet -c SHA256SUMS) && pass "checksums of $(basename "$dir")" ||
    fail "checksums of $(basename "$dir")"
done
"$linuxDir/kestrel-wrap" --version | grep -qx "kestrel-wrap $version" && pass "--version says $version" ||
  fail "kestrel-wrap --version does not say $version"

# Only the system's own libraries (or none, for a static program).
libraries=$(ldd "$linuxDir/kestrel-wrap" 2>&1 | grep -vE 'not a dynamic executable|linux-vdso|ld-linux|lib(c|m|stdc\+\+|gcc_s)\.so' || true)
[ -z "$libraries" ] && pass "the Linux kestrel-wrap needs no extra library" ||
  fail "the Linux kestrel-wrap needs: $libraries"
dlls=$(x86_64-w64-mingw32-objdump -p "$windowsDir/kestrel-wrap.exe" | sed -n 's/^\s*DLL Name: //p' |
  grep -viE '^(kernel32|user32|advapi32|msvcrt|gdi32|shell32|ws2_32|api-ms-win-.*)\.dll$' || true)
[ -z "$dlls" ] && pass "the Windows kestrel-wrap imports only system DLLs" || fail "kestrel-wrap.exe imports $dlls"

# The application: the sample's description and a JAR of the stand-in's
# scripted classes, in a folder of their own.
cp "$linuxDir/sample/"* "$work/app/"
jar --create --no-compress --file "$work/app/hello.jar" -C samples/hello/standin-classes . ||
  fail "cannot pack the sample's classes"
flags=(--jar=hello.jar --jre-search-order=0)
windowsPath() { echo "Z:${1//\//\\}"; }

mkdir -p "$work/out-linux" "$work/out-windows"
(cd "$work/app" && "$linuxDir/kestrel-wrap" hello.ini --output "$work/out-linux/hello.exe" "${flags[@]}" \
   --jvm-paths="$(windowsPath "$standin")") || fail "the Linux kestrel-wrap failed"
eval "$(tests/rig/wine-rig.sh env "$rig" | sed 's/^/export /')"
(cd "$work/app" && /usr/lib/wine/wine64 "$windowsDir/kestrel-wrap.exe" hello.ini \
   --output "$(windowsPath "$work/out-windows/hello.exe")" "${flags[@]}" --jvm-paths="$(windowsPath "$standin")") ||
  fail "the Windows kestrel-wrap failed under Wine"
cmp "$work/out-linux/hello.exe" "$work/out-windows/hello.exe" && pass "both kestrel-wraps write the same bytes" ||
  fail "the two kestrel-wraps wrote different executables"

# The aarch64 tool is static: qemu runs it without an aarch64 system.
file -b "$aarch64Dir/kestrel-wrap" | grep -q 'ARM aarch64.*statically linked' &&
  pass "the Linux aarch64 kestrel-wrap is statically linked" || fail "the Linux aarch64 kestrel-wrap is not static"
mkdir -p "$work/out-aarch64"
(cd "$work/app" && qemu-aarch64 "$aarch64Dir/kestrel-wrap" hello.ini --output "$work/out-aarch64/hello.exe" \
   "${flags[@]}" --jvm-paths="$(windowsPath "$standin")") || fail "the Linux aarch64 kestrel-wrap failed under qemu"
cmp "$work/out-linux/hello.exe" "$work/out-aarch64/hello.exe" &&
  pass "the aarch64 kestrel-wrap, emulated, writes the same bytes as the x86_64 one" ||
  fail "the aarch64 and the x86_64 kestrel-wrap wrote different executables"

# The default architecture is x86_64, taken from beside the tool.
(cd "$work/app" && "$linuxDir/kestrel-wrap" hello.ini --output "$work/out-linux/hello-i686.exe" --arch=i686 \
   "${flags[@]}" --jvm-paths=jvm.dll) || fail "--arch=i686 failed"
file -b "$work/out-linux/hello.exe" | grep -q 'x86-64' && file -b "$work/out-linux/hello-i686.exe" | grep -q '80386' &&
  pass "x86_64 by default, i686 with --arch" || fail "the architectures of the outputs are wrong"

(cd "$work/out-linux" && timeout 60 /usr/lib/wine/wine64 hello.exe first second)
status=$?
out=$(tr -d '\r' <"$work/out-linux/hello-out.log" 2>/dev/null)
if [ "$status" -eq 0 ] && grep -qx 'arg\[1\]=first' <<<"$out" && grep -qx 'arg\[2\]=second' <<<"$out"; then
  pass "the wrapped sample runs on the stand-in VM"
else
  fail "the wrapped sample ended with $status; its output: $out"
fi

echo "$failures failures"
[ "$failures" -eq 0 ]
