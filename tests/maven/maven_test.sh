#!/usr/bin/env bash
# The Maven plugin as its users meet it: built offline from Debian's Maven
# packages with what scripts/package.sh staged in dist/, then its
# integration tests (tools/maven-plugin/src/it, run by maven-invoker), the
# last of which starts a wrapped sample under Wine on the stand-in VM. Also
# checks that every kestrel-wrap key is a parameter of the plugin.
#   tests/maven/maven_test.sh RIG_DIR STANDIN_JVM_DLL   (after scripts/package.sh)
set -uo pipefail
cd "$(dirname "$0")/../.."
rig=$1 standin=$2
version=$(sed -n 's/^project(Kestrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok   $*"; }

pomVersion=$(sed -n 's|^  <version>\(.*\)</version>|\1|p' tools/maven-plugin/pom.xml | head -n 1)
[ "$pomVersion" = "$version" ] && pass "the plugin's version is the project's ($version)" ||
  fail "the plugin's version $pomVersion is not the project's $version"

repository=$PWD/build/maven/repository
log=$PWD/build/maven/build.log
mkdir -p "$repository"
windowsPath() { echo "Z:${1//\//\\}"; }
eval "$(tests/rig/wine-rig.sh env "$rig" | sed 's/^/export /')"
started=$SECONDS
(cd tools/maven-plugin && mvn --batch-mode -Dmaven.repo.local="$repository" \
   -Dkestrel.rig="$rig" -Dkestrel.standinJvm="$(windowsPath "$standin")" clean install) >"$log" 2>&1
status=$?
grep -E 'pom\.xml \.+ |Passed: ' "$log" | sed 's/^\[INFO\] *//'
if [ "$status" -eq 0 ]; then
  pass "the plugin builds and its integration tests pass, in $((SECONDS - started)) s"
else
  fail "mvn install of the plugin (see $log)"
  tail -n 40 "$log"
  for test in $(sed -n 's|.* \([a-z0-9-]*\)/pom.xml \.* FAILED.*|\1|p' "$log"); do
    echo "== the integration test $test:"
    tail -n 30 "tools/maven-plugin/target/it/$test/build.log"
  done
fi
grep -q 'Skipped: 0' "$log" || fail "an integration test skipped itself (the Wine one needs the rig)"

# The plugin carries the release's binaries as they are.
jar=$PWD/tools/maven-plugin/target/kestrel-maven-plugin-$version.jar
unpacked=$(mktemp -d)
(cd "$unpacked" && jar -xf "$jar" org/kestrel/maven/tools)
before=$failures
while read -r platform file carried; do
  cmp -s "$unpacked/org/kestrel/maven/tools/$carried" "dist/kestrel-$version-$platform/$file" ||
    fail "the plugin does not carry $platform's $file as $carried"
done <<'LIST'
linux-x86_64 kestrel-wrap linux-x86_64/kestrel-wrap
linux-aarch64 kestrel-wrap linux-aarch64/kestrel-wrap
windows-x86_64 kestrel-wrap.exe windows-x86_64/kestrel-wrap.exe
linux-x86_64 kestrel-x86_64.exe kestrel-x86_64.exe
linux-x86_64 kestrel-i686.exe kestrel-i686.exe
LIST
rm -rf "$unpacked"
[ "$failures" -eq "$before" ] && pass "the plugin carries the release's kestrel-wrap builds and launchers"

# Every kestrel-wrap key but jar (the project's JARs) is a parameter, camel-cased.
descriptor=tools/maven-plugin/target/classes/META-INF/maven/plugin.xml
tool=dist/kestrel-$version-linux-x86_64/kestrel-wrap
missing=""
keys=$("$tool" --help | sed -n '/^Keys:/,$ s/^  \([a-z0-9-]*\) .*/\1/p')
[ "$(wc -l <<<"$keys")" -gt 50 ] || fail "kestrel-wrap --help lists no keys"
for key in $keys; do
  [ "$key" = jar ] && continue
  name=$(sed -E 's/-([a-z0-9])/\U\1/g' <<<"$key")
  grep -q "<name>$name</name>" "$descriptor" 2>/dev/null || missing+=" $key"
done
[ -z "$missing" ] && pass "every kestrel-wrap key is a parameter of kestrel:wrap" ||
  fail "kestrel-wrap keys without a parameter:$missing"

echo "$failures failures"
[ "$failures" -eq 0 ]
