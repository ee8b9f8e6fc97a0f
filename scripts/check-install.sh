#!/usr/bin/env bash
# Installs a build folder into a temporary prefix and checks what lands there: the runtime names
# and run paths of the libraries and the console, the headers, the pkg-config files' versions,
# C hosts built against the installed tovarin.pc and run against the printer emulator (a plain
# one, the README's first receipt, one that loads the service library beside the linked user
# library), hosts of each library and the language library built with CMake's find_package, the
# installed console's start as far as binding both driver libraries, and the installed item
# editor's start.
# Usage: scripts/check-install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
emu=
trap '[ -n "$emu" ] && kill "$emu" 2>/dev/null; rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
libdir=$(cached CMAKE_INSTALL_LIBDIR)

failed=0
passed=0
check() { # what, expected, actual
    if [ "$2" == "$3" ]; then
        passed=$((passed + 1))
    else
        echo "FAIL: $1: expected '$2', got '$3'"
        failed=$((failed + 1))
    fi
}
dynamic() { # file, tag
    readelf -d "$1" | sed -n "s/.*($2).*\[\(.*\)\]/\1/p"
}

for lib in tovarin meskade; do
    check "$lib soname" "lib$lib.so.1" "$(dynamic "$prefix/$libdir/lib$lib.so.1" SONAME)"
    check "$lib run path" '$ORIGIN' "$(dynamic "$prefix/$libdir/lib$lib.so.1" RUNPATH)"
    check "$lib link name" "lib$lib.so.1" "$(readlink "$prefix/$libdir/lib$lib.so")"
done
for lib in libfprnplatform.so libpeltrane.so; do
    check "$lib installed" yes "$([ -f "$prefix/$libdir/$lib" ] && echo yes || echo no)"
done
for program in calvetta sorvane; do
    check "$program run path" "\$ORIGIN/../$libdir" "$(dynamic "$prefix/bin/$program" RUNPATH)"
done
check "no tour installed" no "$([ -e "$prefix/bin/calvetta-tour" ] && echo yes || echo no)"
check "headers" "meskade.h peltrane.h tovarin.h tovarin_types.h" "$(ls "$prefix/include/fprn" | xargs)"

export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
for lib in tovarin meskade peltrane; do
    inc=$(pkg-config --cflags-only-I $lib | sed 's/^ *-I//; s/ *$//')
    dir=$(pkg-config --libs-only-L $lib | sed 's/^ *-L//; s/ *$//')
    check "$lib.pc headers" "$prefix/include/fprn" "$(realpath "$inc")"
    check "$lib.pc library" "$prefix/$libdir" "$(realpath "$dir")"
    check "$lib.pc name" "-l$lib" "$(pkg-config --libs-only-l $lib | xargs)"
done
for lib in tovarin meskade; do
    soname=$(dynamic "$prefix/$libdir/lib$lib.so.1" SONAME)
    check "$lib.pc version" "${soname##*.so.}" "$(pkg-config --modversion $lib)"
done
# The host is built as the libraries were: a sanitized library in a host without its runtime
# cannot start.
flags=()
[ "$(cached FPRN_SANITIZE)" == ON ] && flags=(-fsanitize=address,undefined)
[ "$(cached FPRN_TSAN)" == ON ] && flags=(-fsanitize=thread)
# shellcheck disable=SC2046
cc "${flags[@]}" -o "$work/chost" "$src/driver/tests/chost.c" $(pkg-config --cflags --libs tovarin) \
    "-Wl,-rpath,$prefix/$libdir"

"$build/bin/fprn-emulator" --link "$work/port" >"$work/emulator.log" &
emu=$!
for _ in $(seq 100); do [ -e "$work/port" ] && break; sleep 0.1; done
out=$(cd "$work" && "$work/chost" "$work/port" | head -n 1)
check "C host against the installed library" "open 0" "$out"

# The README's first receipt, as it stands there, built against the installed headers: it runs
# its receipt through, and stops at a failed step with status 1 and the reason.
awk '/^```c$/ { body = 1; next } body && /^```$/ { exit } body' "$src/README.md" >"$work/receipt.c"
built=yes
# shellcheck disable=SC2046
cc "${flags[@]}" -Wall -Wextra -Werror -o "$work/receipt" "$work/receipt.c" \
    $(pkg-config --cflags --libs tovarin) "-Wl,-rpath,$prefix/$libdir" || built=no
check "README receipt builds" yes "$built"
status=0
(cd "$work" && "$work/receipt" "$work/port") >"$work/receipt.log" 2>&1 || status=$?
check "README receipt against the emulator" 0 "$status"
[ "$status" == 0 ] || cat "$work/receipt.log"
touch "$work/not-a-port"
status=0
(cd "$work" && "$work/receipt" "$work/not-a-port") >"$work/receipt.log" 2>&1 || status=$?
check "README receipt on a file that is no port" "1 $work/not-a-port: Inappropriate ioctl for device" \
    "$status $(cat "$work/receipt.log")"

# Both libraries in one host: linked with one, the other loaded (by its path: a sanitizer's
# dlopen does not search the host's run path).
# shellcheck disable=SC2046
cc "${flags[@]}" -Wall -Wextra -Werror -o "$work/linkedhost" "$src/service/tests/linkedhost.c" \
    $(pkg-config --cflags --libs tovarin) -ldl "-Wl,-rpath,$prefix/$libdir"
out=$(cd "$work" && "$work/linkedhost" "$work/port" "$prefix/$libdir/libmeskade.so.1" 2>&1 | xargs) ||
    true
check "host linked with one library, the other loaded" \
    "user open 0 status 0 close 0 service open 0 tax id 0 close 0" "$out"

# Hosts built with CMake from the installed packages alone: each library's imported target
# brings its headers and its library; the user library's host runs against the emulator.
mkdir "$work/cmakehost"
cp "$src/driver/tests/chost.c" "$work/cmakehost/"
cat >"$work/cmakehost/texts.c" <<'EOF'
#include <peltrane.h>
#include <stdio.h>

int main(void) {
    char text[64];
    FPrnLoadString(12702, text, sizeof text);
    printf("%s\n", text);
    return 0;
}
EOF
cat >"$work/cmakehost/service.c" <<'EOF'
#include <meskade.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int32_t opened = OpenFPrn(argv[1], 9600);
    printf("open %d close %d\n", (int)opened, (int)CloseFPrn());
    return 0;
}
EOF
cat >"$work/cmakehost/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(host C)
find_package(tovarin 1 REQUIRED)
find_package(meskade 1 REQUIRED)
find_package(peltrane 1 REQUIRED)
add_executable(chost chost.c)
target_link_libraries(chost PRIVATE tovarin::tovarin)
add_executable(texts texts.c)
target_link_libraries(texts PRIVATE peltrane::peltrane)
add_executable(service service.c)
target_link_libraries(service PRIVATE meskade::meskade)
EOF
built=yes
{ cmake -S "$work/cmakehost" -B "$work/cmakehost/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_FLAGS="${flags[*]} -Wall -Wextra -Werror" -DCMAKE_EXE_LINKER_FLAGS="${flags[*]}" &&
    cmake --build "$work/cmakehost/build"; } >"$work/cmakehost.log" 2>&1 || built=no
check "hosts built with find_package" yes "$built"
[ "$built" == yes ] || cat "$work/cmakehost.log"
out=$(cd "$work" && "$work/cmakehost/build/chost" "$work/port" | head -n 1) || true
check "find_package host of the user library" "open 0" "$out"
out=$("$work/cmakehost/build/texts") || true
check "find_package host of the language library" "Time Out" "$out"
out=$(cd "$work" && "$work/cmakehost/build/service" "$work/port") || true
check "find_package host of the service library" "open 0 close 0" "$out"

# From another folder, with nothing on the loader's path: the installed libraries are bound.
status=0
(cd / && env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$prefix/bin/calvetta" --bind-only) \
    >"$work/calvetta.log" 2>&1 || status=$?
check "installed calvetta binds" 0 "$status"
[ "$status" == 0 ] || cat "$work/calvetta.log"

# The installed editor finds its libraries from another folder and runs until it is ended.
check "installed sorvane's libraries" "" "$(env -u LD_LIBRARY_PATH ldd "$prefix/bin/sorvane" | grep 'not found' || true)"
status=0
(cd "$work" && env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/sorvane") \
    >"$work/sorvane.log" 2>&1 || status=$?
check "installed sorvane runs until ended" 124 "$status"
[ "$status" == 124 ] || cat "$work/sorvane.log"

echo "install: $passed passed, $failed failed"
[ "$failed" == 0 ]
