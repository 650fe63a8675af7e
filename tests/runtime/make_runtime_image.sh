#!/usr/bin/env bash
# Writes a Java runtime folder of the shape jlink makes for Windows, for the
# tests: the stand-in jvm.dll in bin\server, a release file, a large
# lib/modules of text and random bytes, and some hundreds of smaller files
# (DLLs, legal notices, headers, configuration).
#   make_runtime_image.sh OUT_DIR JVM_DLL JAVA_VERSION
# No pipefail: "yes | head" ends yes with SIGPIPE by design.
set -eu
out=$1 jvm=$2 version=$3
work="$out.partial"
rm -rf "$work"
mkdir -p "$work/bin/server" "$work/conf/security" "$work/lib/security" "$work/include/win32"
cp "$jvm" "$work/bin/server/jvm.dll"
# Linked with an application's module as well, as jlink lists it.
printf 'IMPLEMENTOR="Kestrel tests"\nJAVA_RUNTIME_VERSION="%s+9"\nJAVA_VERSION="%s"\nMODULES="java.base java.desktop kestrel.app"\n' \
    "$version" "$version" >"$work/release"

# Modules compress like class files do, about half: text and random bytes.
{
    yes 'java/lang/invoke/MethodHandleImpl$BindCaller$InjectedInvoker.class java/util/concurrent/ConcurrentHashMap' |
        head -c 9000000
    head -c 7000000 /dev/urandom
} >"$work/lib/modules"

for i in $(seq 1 60); do
    head -c $((20000 + i * 500)) /dev/urandom >"$work/bin/lib$i.dll"
done
for module in java.base java.desktop java.logging java.xml java.prefs java.datatransfer jdk.unsupported; do
    mkdir -p "$work/legal/$module"
    for notice in ADDITIONAL_LICENSE_INFO ASSEMBLY_EXCEPTION LICENSE aes.md asm.md c-libutl.md cldr.md icu.md \
                  public_suffix.md unicode.md zlib.md jpeg.md lcms.md giflib.md harfbuzz.md freetype.md; do
        yes "$module $notice: the license text of a bundled library, line after line." | head -c 3000 \
            >"$work/legal/$module/$notice"
    done
done
for i in $(seq 1 80); do
    yes "#define JNI_HEADER_$i $i" | head -c 2500 >"$work/include/win32/header$i.h"
done
for i in $(seq 1 40); do
    yes "security.provider.$i=SunProvider$i" | head -c 1200 >"$work/conf/security/policy$i.properties"
    head -c 4096 /dev/urandom >"$work/lib/security/blocked$i.certs"
done
printf 'security.provider.1=SUN\n' >"$work/conf/security/java.security"

rm -rf "$out"
mv "$work" "$out"
