#!/usr/bin/env bash
# Checks with objdump -p that every program listed in PROGRAMS_FILE imports only system DLLs.
# Usage: windows_imports_test.sh OBJDUMP PROGRAMS_FILE
set -euo pipefail
objdump=$1 programs=$2

# What ships with every Windows 10 and 11: the system's own libraries and the C runtime
# (msvcrt, or the Universal CRT through its api-ms-win-crt-* sets). Not the MinGW runtime
# (libstdc++, libgcc, libwinpthread) or anything else a PC may lack.
allowed='^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|shlwapi|ole32|oleaut32|uxtheme|dwmapi|shcore|version|imm32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'

failed=0
count=0
while read -r program; do
    [ -n "$program" ] || continue
    [ -f "$program" ] || { echo "FAIL: $program is not built"; failed=1; continue; }
    mapfile -t dlls < <("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r' | sort -fu)
    [ ${#dlls[@]} -gt 0 ] || { echo "FAIL: objdump found no imports in $program"; failed=1; continue; }
    for dll in "${dlls[@]}"; do
        if ! printf '%s\n' "$dll" | tr '[:upper:]' '[:lower:]' | grep -Eq "$allowed"; then
            echo "FAIL: $(basename "$program") imports $dll, which is not part of Windows"
            failed=1
        fi
    done
    echo "$(basename "$program") imports: ${dlls[*]}"
    count=$((count + 1))
done <"$programs"
[ "$count" -gt 0 ] || { echo "FAIL: no programs listed in $programs"; exit 1; }
exit "$failed"
