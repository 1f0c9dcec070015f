#!/usr/bin/env bash
# The Windows build: numtail.exe cross-compiled with MinGW-w64 (build-win),
# then the end-to-end suite, the Windows-only cases and the differential test
# against the native build, all run under Wine from a native test build of
# their own (build-wintest).
source "$(dirname "$0")/../lib.sh"
need_tool x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
find_wine
need_gtest
cmake --preset windows
cmake --build build-win -j "$JOBS"
exe="$PWD/build-win/numtail.exe"

# Linked statically: the program may import nothing but Windows' own DLLs.
# advapi32 comes with the stack protector, whose guard value libssp draws
# from the system's random numbers.
headers=$(TZ=UTC x86_64-w64-mingw32-objdump -p "$exe")
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
echo "numtail.exe imports: $(echo $imports)"
for dll in $imports; do
  case "${dll,,}" in
    kernel32.dll | user32.dll | msvcrt.dll | advapi32.dll) ;;
    *)
      echo "numtail.exe needs $dll, which a bare Windows does not have" >&2
      exit 1
      ;;
  esac
done

# The hardening: ASLR (with high entropy) and DEP in the PE header, the
# stack protector in the code, and no time of the link in the header.
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
  if ! grep -qw "$flag" <<<"$headers"; then
    echo "numtail.exe lacks $flag in its DllCharacteristics:" >&2
    grep -A4 DllCharacteristics <<<"$headers" >&2
    exit 1
  fi
done
guarded=$(x86_64-w64-mingw32-objdump -d "$exe" | grep -c 'call.*<__stack_chk_fail>' || true)
if [ "$guarded" -eq 0 ]; then
  echo "numtail.exe has no function guarded by the stack protector" >&2
  exit 1
fi
stamp=$(sed -n 's/^Time\/Date[[:space:]]*//p' <<<"$headers")
case "$stamp" in
  *1970*) ;;
  *)
    echo "numtail.exe carries the time of its link: $stamp" >&2
    exit 1
    ;;
esac
echo "numtail.exe: $(grep -ow 'DYNAMIC_BASE\|HIGH_ENTROPY_VA\|NX_COMPAT' <<<"$headers" | xargs)," \
  "$guarded calls of __stack_chk_fail, time stamp $stamp"

cmake -S . -B build-wintest -DCMAKE_BUILD_TYPE=Release -DNUMTAIL_BUILD_TESTS=ON -DNUMTAIL_BUILD_BENCH=OFF \
  -DNUMTAIL_WINDOWS_EXE="$exe"
cmake --build build-wintest -j "$JOBS" --target numtail numtail_e2e_tests \
  numtail_windows_tests numtail_differential_tests numtail_sharing_tests \
  numtail_wine_console_tests
ctest --test-dir build-wintest -R '^wine\.' --output-on-failure -j "$JOBS"
# The POSIX-only cases of the shared suites skip under Wine, and the console
# suite where no pseudo-terminal can be made.
show_skipped_tests build-wintest
