#!/usr/bin/env bash
# Parity of the launcher's JNI code with java on one real runtime: every case
# of a group is started by the runtime's java and by kestrel_hotspot_launch
# (the launcher's own code), and both must print the same standard output
# lines. The table says what java does on each runtime, so a runtime that
# changes its rules shows here:
#   ok        status 0 from both
#   refused   java: 1 and "Error: ..." on standard error; the launcher: -1,
#             the same line on standard error and the report of message 1728
#   threw     java: 1 and the stack trace; the launcher: -1, the same trace
#             and the report of message 1792
#   handled   as threw, but the application's handler prints instead of the
#             default one
#   warned    status 0 from both, java's WARNING lines also the launcher's
#   exit:N    status N from both
#   -         not a case on this runtime
#   parity.sh JDK_HOME LAUNCH_PROGRAM WORKDIR GROUP
#   boot-layer java: 1; the launcher: the VM's abort; the VM's reason on
#             standard output for both
#   agent-threw  java: 1, the runtime's trace of the agent's exception and
#             "error loading java agent in JAR"; the launcher: -1, the same
#             trace and the report of message 1792 for agentmain
# GROUP: "main form", "uncaught", "module", "manifest" or "JavaFX". Exits 77
# (skipped) when the JDK is absent; for JavaFX also without Debian's openjfx
# (/usr/share/openjfx/lib) or Xvfb, which the group starts for its display.
set -uo pipefail

jdk=$1 launch=$2 work=$3 group=$4
fixtures=$(cd "$(dirname "$0")/parity" && pwd)
if [ ! -x "$jdk/bin/java" ] || [ ! -e "$jdk/lib/server/libjvm.so" ]; then
    echo "SKIPPED: no JDK at $jdk, the parity of this runtime is not tested" >&2
    exit 77
fi
javafx=/usr/share/openjfx/lib
if [ "$group" = JavaFX ] && { [ ! -e "$javafx/javafx.graphics.jar" ] || ! command -v Xvfb >/dev/null; }; then
    echo "SKIPPED: no JavaFX at $javafx (Debian's openjfx) or no Xvfb, the JavaFX parity is not tested" >&2
    exit 77
fi
feature=$("$jdk/bin/java" -XshowSettings:properties -version 2>&1 | sed -n 's/^ *java.version = \([0-9]*\).*/\1/p')

rm -rf "$work" && mkdir -p "$work/classes"
sources=("$fixtures"/*.java "$fixtures"/pkg/app/*.java)
[ "$feature" -ge 25 ] && sources+=("$fixtures/compact/Compact.java")
"$jdk/bin/javac" -d "$work/classes" "${sources[@]}" || exit 1

# case | main class as java takes it | arguments | on 17 | on 25 and later
main_form_table='
static main(String[])                | StaticMain          | a b | ok      | ok
static main() without String[]       | StaticNoArguments   |     | refused | ok
instance main(String[])              | InstanceMain        | a b | refused | ok
instance main() without String[]     | InstanceNoArguments |     | refused | ok
both forms in one class              | BothForms           |     | refused | ok
package-private static main          | PackagePrivateMain  |     | refused | ok
private static main                  | PrivateMain         |     | refused | refused
instance main with private constructor | PrivateConstructor |    | refused | refused
instance main, constructor throws    | ThrowingConstructor |     | refused | threw
compact source file                  | Compact             |     | -       | ok
class in a package                   | app.Packaged        | x y | ok      | ok
System.exit(3)                       | ExitStatus          | 3   | exit:3  | exit:3
missing class                        | NoSuchClass         |     | refused | refused
sun.java.command for jps and jcmd    | JavaCommand         | x y | ok      | ok
System.loadLibrary, a restricted method | LoadLibrary      |     | ok      | warned
'
uncaught_table='
uncaught exception, default handler  | Uncaught            |     | threw   | threw
uncaught exception, own handler      | UncaughtHandler     |     | handled | handled
'
case "$group" in
    "main form") table=$main_form_table ;;
    "uncaught") table=$uncaught_table ;;
    "module"|"manifest"|"JavaFX") table= ;;
    *) echo "unknown group $group" >&2; exit 2 ;;
esac

failures=0
fail() {
    echo "  FAIL: $*"
    failures=$((failures + 1))
}

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

# Holds one case's two runs against each other and the table.
check_case() {
    local name=$1 expected=$2 javaDir=$3 launchDir=$4 javaStatus=$5 launchStatus=$6 class=$7
    printf '%-40s %-8s %-6s %-8s\n' "$name" "$expected" "$javaStatus" "$launchStatus"
    cmp -s "$javaDir/out" "$launchDir/out" ||
        fail "$name: standard output differs: java \"$(cat "$javaDir/out")\", launcher \"$(cat "$launchDir/out")\""
    local javaFirst wantJava wantLaunch trace
    javaFirst=$(head -1 "$javaDir/err")
    case "$expected" in
        ok|warned) wantJava=0 wantLaunch=0 ;;
        exit:*) wantJava=${expected#exit:} wantLaunch=${expected#exit:} ;;
        boot-layer) wantJava=1 wantLaunch=134 ;;
        *) wantJava=1 wantLaunch=255 ;;
    esac
    [ "$javaStatus" = "$wantJava" ] || fail "$name: java gave $javaStatus, the table says $expected"
    [ "$launchStatus" = "$wantLaunch" ] || fail "$name: the launcher gave $launchStatus, expected $wantLaunch"
    case "$expected" in
        refused)
            [[ "$javaFirst" == Error:* ]] || fail "$name: java's refusal reads \"$javaFirst\""
            grep -qxF -- "$javaFirst" "$launchDir/err" || fail "$name: the runtime's explanation is not in the launcher's output"
            grep -qxF "vm failure: Error locating class: $class" "$launchDir/err" ||
                fail "$name: no report of the refused class" ;;
        agent-threw)
            grep -qx "error loading java agent in .*" "$javaDir/err" || fail "$name: java did not fail to load the agent"
            trace=$(grep -m1 '^Caused by: ' "$javaDir/err")
            [ -n "$trace" ] && grep -qxF -- "$trace" "$launchDir/err" ||
                fail "$name: the agent's exception \"$trace\" is not in the launcher's output"
            grep -qxF "vm failure: Error invoking method: agentmain" "$launchDir/err" || fail "$name: no report of the agent" ;;
        threw|handled)
            grep -qF "vm failure: Error invoking method: main" "$launchDir/err" || fail "$name: no report of the exception"
            trace=$(grep -m1 '^java\.\|Exception in thread' "$javaDir/err" | sed 's/^Exception in thread "main" //')
            if [ "$expected" = threw ]; then
                grep -qF -- "$trace" "$launchDir/err" || fail "$name: the stack trace \"$trace\" is not in the launcher's output"
            else
                [ -z "$trace" ] || fail "$name: java printed a trace though a handler was set"
            fi ;;
        warned)
            # The runtime's warning lines on standard error, the same for both.
            grep -q '^WARNING:' "$javaDir/err" || fail "$name: java gave no warning"
            grep '^WARNING:' "$javaDir/err" | while IFS= read -r warning; do
                grep -qxF -- "$warning" "$launchDir/err" || echo "$warning"
            done >"$launchDir/missing-warnings"
            [ -s "$launchDir/missing-warnings" ] && fail "$name: warnings missing: $(cat "$launchDir/missing-warnings")" ;;
        boot-layer)
            # The VM prints its reason on the process's standard output (the
            # same lines for both, compared above), then aborts.
            grep -q "^Error occurred during initialization of boot layer" "$javaDir/out" ||
                fail "$name: java's output lacks the boot layer's error"
            grep -qF "vm failure: JVM has aborted" "$launchDir/err" || fail "$name: no abort reported" ;;
    esac
}

printf '%-40s %-8s %-6s %-8s\n' "case (Java $feature)" expected java launcher
if [ "$group" = module ]; then
    # app requires lib; lib provides a service that app uses; app holds a
    # resource. On the module path as JARs, then linked into an image.
    modules=$fixtures/modules
    mkdir -p "$work/compiled/lib" "$work/compiled/app" "$work/mods" "$work/broken"
    "$jdk/bin/javac" -d "$work/compiled/lib" $(find "$modules/lib" -name '*.java') &&
        "$jdk/bin/javac" --module-path "$work/compiled" -d "$work/compiled/app" $(find "$modules/app" -name '*.java') &&
        cp "$modules/app/app/message.txt" "$work/compiled/app/app/" &&
        "$jdk/bin/jar" --create --file "$work/mods/lib.jar" -C "$work/compiled/lib" . &&
        "$jdk/bin/jar" --create --file "$work/mods/app.jar" --main-class app.Main -C "$work/compiled/app" . &&
        cp "$work/mods/app.jar" "$work/broken/" &&
        "$jdk/bin/jlink" --module-path "$work/mods" --add-modules app --output "$work/image" || exit 1
    # case | java's module path | the launcher's | main module | arguments | expected
    module_table="
module path, module/class               | $work/mods   | $work/mods/app.jar:$work/mods/lib.jar | app/app.Main | x y | ok
module path, main class of the module   | $work/mods   | $work/mods/app.jar:$work/mods/lib.jar | app          | x   | ok
module missing from the boot layer      | $work/broken | $work/broken/app.jar                  | app          |     | boot-layer
jlinked image, main-module alone        | image        | -                                     | app          | z   | ok
"
    while IFS='|' read -r name javaPath launchPath module arguments expected; do
        name=$(trim "$name")
        [ -z "$name" ] && continue
        javaPath=$(trim "$javaPath") launchPath=$(trim "$launchPath") module=$(trim "$module")
        expected=$(trim "$expected")
        read -r -a args <<<"$arguments"
        caseDir=${name//[^a-z]/-}
        mkdir -p "$work/java/$caseDir" "$work/launcher/$caseDir"
        if [ "$javaPath" = image ]; then
            "$work/image/bin/java" -m "$module" "${args[@]}"
        else
            "$jdk/bin/java" --module-path "$javaPath" -m "$module" "${args[@]}"
        fi >"$work/java/$caseDir/out" 2>"$work/java/$caseDir/err"
        javaStatus=$?
        if [ "$launchPath" = - ]; then
            "$launch" "$work/image/lib/server/libjvm.so" -- -m "$module" "${args[@]}"
        else
            "$launch" "$jdk/lib/server/libjvm.so" "--module-path=$launchPath" -- -m "$module" "${args[@]}"
        fi >"$work/launcher/$caseDir/out" 2>"$work/launcher/$caseDir/err"
        launchStatus=$?
        check_case "$name" "$expected" "$work/java/$caseDir" "$work/launcher/$caseDir" "$javaStatus" "$launchStatus" "$module"
    done <<<"$module_table"
elif [ "$group" = manifest ]; then
    # java -jar beside the launcher's options from the same JAR's manifest
    # (read by kestrel-wrap's code); the JAR without the attributes shows
    # that the application sees the difference.
    mkdir -p "$work/manifest-classes"
    "$jdk/bin/javac" -d "$work/manifest-classes" "$fixtures"/manifest/*.java || exit 1
    printf 'Main-Class: ManifestApp\nAdd-Opens: java.base/java.lang java.base/java.ut\n il\nAdd-Exports: java.base/jdk.internal.misc\nEnable-Native-Access: ALL-UNNAMED\n' \
        >"$work/granting.mf"
    printf 'Main-Class: ManifestApp\n' >"$work/plain.mf"
    printf 'Main-Class: ManifestApp\nLauncher-Agent-Class: ManifestAgent\nCan-Redefine-Classes: true\n' >"$work/agent.mf"
    printf 'Main-Class: ManifestApp\nLauncher-Agent-Class: ThrowingAgent\n' >"$work/throwing-agent.mf"
    # case | manifest | expected
    manifest_table="
manifest opens, exports, native access  | granting       | ok
manifest without them                   | plain          | ok
Launcher-Agent-Class before main        | agent          | ok
Launcher-Agent-Class that throws        | throwing-agent | agent-threw
"
    while IFS='|' read -r name manifest expected; do
        name=$(trim "$name")
        [ -z "$name" ] && continue
        manifest=$(trim "$manifest") expected=$(trim "$expected")
        jar=$work/$manifest.jar
        "$jdk/bin/jar" --create --file "$jar" --manifest "$work/$manifest.mf" -C "$work/manifest-classes" . || exit 1
        mkdir -p "$work/java/$manifest" "$work/launcher/$manifest"
        "$jdk/bin/java" -jar "$jar" >"$work/java/$manifest/out" 2>"$work/java/$manifest/err"
        javaStatus=$?
        "$launch" "$jdk/lib/server/libjvm.so" "--main-jar=$jar" "-Djava.class.path=$jar" -- ManifestApp \
            >"$work/launcher/$manifest/out" 2>"$work/launcher/$manifest/err"
        launchStatus=$?
        check_case "$name" "$expected" "$work/java/$manifest" "$work/launcher/$manifest" "$javaStatus" "$launchStatus" ManifestApp
    done <<<"$manifest_table"
    # Each grant must show under java -jar where the runtime has it, so that
    # the comparison above is not one of two refusals.
    grep -qx "java.lang opened: true" "$work/java/granting/out" || fail "java -jar did not open java.lang"
    grep -qx "jdk.internal.misc exported: true" "$work/java/granting/out" || fail "java -jar did not export jdk.internal.misc"
    grep -qx "java.lang opened: false" "$work/java/plain/out" || fail "java.lang is open without the manifest"
    [ "$(head -1 "$work/java/agent/out")" = 'agentmain(""), can redefine classes: true' ] ||
        fail "java -jar did not run the agent before main"
    if [ "$feature" -ge 22 ]; then
        grep -qx "native access: true" "$work/java/granting/out" || fail "java -jar gave no native access"
        grep -qx "native access: false" "$work/java/plain/out" || fail "native access without the manifest"
    fi
elif [ "$group" = JavaFX ]; then
    # An Application subclass without main, on the class path with JavaFX's
    # modules from the module path, on a display of its own.
    "$jdk/bin/javac" --module-path "$javafx" --add-modules javafx.graphics -d "$work/javafx-classes" \
        "$fixtures/javafx/HelloFx.java" || exit 1
    exec {displayFd}>"$work/display"
    Xvfb -displayfd "$displayFd" -screen 0 640x480x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfbPid=$!
    exec {displayFd}>&-
    trap 'kill "$xvfbPid" 2>/dev/null' EXIT
    for _ in $(seq 200); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfbPid" 2>/dev/null || break
        sleep 0.05
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
    export DISPLAY=:$(head -1 "$work/display")
    mkdir -p "$work/java/fx" "$work/launcher/fx"
    timeout 120 "$jdk/bin/java" --module-path "$javafx" --add-modules javafx.graphics -cp "$work/javafx-classes" \
        HelloFx a b >"$work/java/fx/out" 2>"$work/java/fx/err"
    javaStatus=$?
    timeout 120 "$launch" "$jdk/lib/server/libjvm.so" "--module-path=$javafx" --add-modules=javafx.graphics \
        "-Djava.class.path=$work/javafx-classes" -- HelloFx a b >"$work/launcher/fx/out" 2>"$work/launcher/fx/err"
    launchStatus=$?
    check_case "JavaFX Application without main" ok "$work/java/fx" "$work/launcher/fx" "$javaStatus" "$launchStatus" HelloFx
    grep -qx "start on JavaFX Application Thread: \[a, b\]" "$work/java/fx/out" ||
        fail "java did not start the JavaFX application: $(cat "$work/java/fx/err")"
else
while IFS='|' read -r name class arguments on17 onLater; do
    name=$(trim "$name")
    [ -z "$name" ] && continue
    class=$(trim "$class")
    read -r -a args <<<"$arguments"
    expected=$(trim "$([ "$feature" -ge 25 ] && echo "$onLater" || echo "$on17")")
    [ "$expected" = - ] && continue
    javaDir=$work/java/${class}
    launchDir=$work/launcher/${class}
    mkdir -p "$javaDir" "$launchDir"
    "$jdk/bin/java" -cp "$work/classes" "$class" "${args[@]}" >"$javaDir/out" 2>"$javaDir/err"
    javaStatus=$?
    "$launch" "$jdk/lib/server/libjvm.so" "-Djava.class.path=$work/classes" -- "${class//.//}" "${args[@]}" \
        >"$launchDir/out" 2>"$launchDir/err"
    launchStatus=$?
    check_case "$name" "$expected" "$javaDir" "$launchDir" "$javaStatus" "$launchStatus" "${class//.//}"
done <<<"$table"
fi
[ "$failures" = 0 ] && echo "parity holds" || echo "$failures failures"
[ "$failures" = 0 ]
