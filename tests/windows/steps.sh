# The Windows suite's steps that run the program itself under Wine, read by tests/windows/run
# (which sets build, work, WINEPREFIX and friends). Each step prints what it does and returns
# non-zero on the first thing that is wrong.

zip=$(find "$build" -maxdepth 1 -name 'VexaBenchmark-*-windows-x64.zip' | head -n 1)

check_zip() {
    [ -n "$zip" ] || { echo "no VexaBenchmark-<version>-windows-x64.zip in $build"; return 1; }
    echo "zip: $zip"
    local listing
    listing=$(python3 -c '
import sys, zipfile
for name in zipfile.ZipFile(sys.argv[1]).namelist():
    print(name.split("/", 1)[1] if "/" in name else name)' "$zip") || return 1
    local missing=0 name
    while IFS= read -r name; do
        [ -n "$name" ] || continue
        if ! grep -qxF "$name" <<<"$listing"; then
            echo "the zip lacks $name"
            missing=1
        fi
    done <"$build/shipped-files.txt"
    for name in VexaBenchmark.exe vexa_transport.dll Qt5Core.dll Qt5Gui.dll Qt5Widgets.dll \
        Qt5Network.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll libssl-3-x64.dll \
        libcrypto-3-x64.dll libglog.dll libgflags.dll libstdc++-6.dll libgcc_s_seh-1.dll \
        libwinpthread-1.dll 7z.exe 7z.dll BenchmarkScene.7z qt.conf; do
        grep -qxF "$name" <<<"$listing" || { echo "the zip lacks $name"; missing=1; }
    done
    # What only the tests use never ships.
    if grep -iE '(^|/)(nvapi64\.dll|amd_ags_x64\.dll|dxdiag\.exe|powershell\.exe|vexa_launcher\.exe|vexa_immerse\.exe|qt5test\.dll|tst_[^/]*|processcount\.exe)$' <<<"$listing"; then
        echo "the zip holds test stand-ins (above)"
        missing=1
    fi
    [ "$missing" = 0 ] || return 1

    # A window program, with its manifest and its version.
    local exe=$build/bin/VexaBenchmark.exe
    local headers texts wide
    headers=$(x86_64-w64-mingw32-objdump -p "$exe")
    texts=$(strings "$exe")
    wide=$(strings -el "$exe")
    grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" ||
        { echo "VexaBenchmark.exe is not a window program"; return 1; }
    grep -q 'requestedExecutionLevel level="asInvoker"' <<<"$texts" ||
        { echo "VexaBenchmark.exe has no asInvoker manifest"; return 1; }
    grep -q 'Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$texts" ||
        { echo "VexaBenchmark.exe asks for no common controls 6"; return 1; }
    grep -q '<dpiAware[^>]*>true</dpiAware>' <<<"$texts" ||
        { echo "VexaBenchmark.exe's manifest does not declare it DPI-aware"; return 1; }
    local version
    version=$(basename "$zip" -windows-x64.zip)
    version=${version#VexaBenchmark-}
    grep -qxF "$version" <<<"$wide" ||
        { echo "VexaBenchmark.exe's version resource lacks $version"; return 1; }
    echo "VexaBenchmark.exe: a window program, asInvoker, common controls 6, DPI-aware, version $version"

    # Unpacked as a user unpacks it, the program starts with what the zip holds alone: its
    # own folder is all it loads from (no Qt or library folder of the build on the path).
    unpack_program "$work/zip-check" || return 1
    rm -f "$program_dir"/nvapi64.dll "$program_dir"/dxdiag.exe "$program_dir"/powershell.exe \
        "$program_dir"/platforms/qoffscreen.dll
    local out status=0
    # Wine's loader names a library that is missing.
    out=$(cd "$program_dir" && WINEPATH= WINEDEBUG=-all,err+module timeout 120 wine VexaBenchmark.exe --help 2>&1) ||
        status=$?
    echo "$out"
    [ "$status" = 0 ] || { echo "VexaBenchmark.exe --help ended with $status"; return 1; }
    grep -q -- '--silence' <<<"$out" || { echo "VexaBenchmark.exe --help printed no flags"; return 1; }
}

# Waits up to $2 seconds for the program's log in $1 to hold the line $3.
wait_for_log() {
    local folder=$1 limit=$2 text=$3 waited=0
    while [ "$waited" -lt "$((limit * 10))" ]; do
        if grep -qsF -- "$text" "$folder"/logs/Render_Test_*; then
            return 0
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    echo "no \"$text\" in the program's log after $limit s"
    cat "$folder"/logs/Render_Test_* 2>/dev/null | tail -n 20
    return 1
}

count_processes() {
    wine "$build/tests/tools/processcount.exe" "$1" 2>/dev/null | tr -d '\r'
}

end_programs() {
    timeout 60 wine taskkill /F /IM VexaBenchmark.exe >/dev/null 2>&1 || true
    timeout 60 wine taskkill /F /IM vexa_launcher.exe >/dev/null 2>&1 || true
    timeout 60 wine taskkill /F /IM vexa_immerse.exe >/dev/null 2>&1 || true
}

# The guard is the named mutex of the user's session: a second start, windowed or headless,
# meets the first one's and leaves; once the first has ended, a start takes it again.
check_single_instance() {
    unpack_program "$work/single-instance" || return 1
    local dir=$program_dir
    # The guard folder of the Linux tests would put the guard in a file; here it is Windows' own.
    unset VEXA_INSTANCE_DIR
    # A windowed start asks for the terms first; they are accepted.
    wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexa Render' \
        /v BenchmarkAgreeLicense /t REG_DWORD /d 1 /f || return 1

    # The first start: windowed, it waits at its window.
    (cd "$dir" && exec wine VexaBenchmark.exe >"$work/first.out" 2>&1) &
    local first=$!
    wait_for_log "$dir" 90 "single-instance guard:" || { end_programs; return 1; }

    local out status
    for mode in headless windowed; do
        local args=()
        local expected=0
        if [ "$mode" = headless ]; then
            args=(--silence)
            expected=1
        fi
        status=0
        out=$(cd "$dir" && timeout 120 wine VexaBenchmark.exe "${args[@]}" 2>&1) || status=$?
        echo "second start, $mode: exit $status: $out"
        if [ "$status" != "$expected" ] || ! grep -qF "VexaBenchmark is already running" <<<"$out"; then
            echo "a second $mode start should say \"VexaBenchmark is already running\" and end with $expected"
            end_programs
            return 1
        fi
    done
    kill -0 "$first" 2>/dev/null || { echo "the first start ended while the second ran"; return 1; }

    end_programs
    wait "$first" 2>/dev/null || true
    # The mutex went with its holder.
    rm -rf "$dir/logs"
    (cd "$dir" && exec wine VexaBenchmark.exe >"$work/third.out" 2>&1) &
    local third=$!
    wait_for_log "$dir" 90 "single-instance guard:" || { end_programs; return 1; }
    end_programs
    wait "$third" 2>/dev/null || true
    echo "the guard is taken once, refused to a second start and free again after its holder"
}

check_headless_run() {
    [ -f "$build/standin/vexa_immerse.exe" ] || { echo "the renderer stand-in was not built"; return 1; }
    unpack_program "$work/headless" || return 1
    local dir=$program_dir
    install_renderer "$work/renderer" fast || return 1
    local output=$work/headless-output
    rm -rf "$output"
    mkdir -p "$output"
    unset VEXA_INSTANCE_DIR
    local out status=0
    out=$(cd "$dir" && timeout 600 wine VexaBenchmark.exe --silence --outputPath="$(windows_path "$output")" 2>&1) ||
        status=$?
    echo "$out"
    echo "exit: $status"
    [ "$status" = 0 ] || { echo "the headless run ended with $status"; cat "$dir"/logs/Render_Test_* 2>/dev/null | tail -n 40; return 1; }
    local result
    result=$(find "$output" -maxdepth 1 -name 'VexaBenchmark_Result_*.txt' | head -n 1)
    [ -n "$result" ] || { echo "the run saved no result file in $output"; return 1; }
    echo "result: $result"
    tr -d '\r' <"$result"
    timeout 60 wineserver -w || true
}

check_job_object() {
    [ -f "$build/standin/vexa_immerse.exe" ] || { echo "the renderer stand-in was not built"; return 1; }
    unpack_program "$work/job" || return 1
    local dir=$program_dir
    # A render of minutes: it would still run long after the program has been ended.
    install_renderer "$work/renderer" slow || return 1
    unset VEXA_INSTANCE_DIR
    (cd "$dir" && exec wine VexaBenchmark.exe --silence >"$work/job.out" 2>&1) &
    local program=$!
    local waited=0
    until [ "$(count_processes vexa_immerse.exe)" -ge 1 ]; do
        waited=$((waited + 1))
        if [ "$waited" -gt 240 ]; then
            echo "no renderer started within 120 s"
            cat "$work/job.out"
            end_programs
            return 1
        fi
        sleep 0.5
    done
    echo "the renderer runs; the program is ended"
    # The program ends as a closed window ends it, without a word to its children.
    timeout 60 wine taskkill /F /IM VexaBenchmark.exe || true
    wait "$program" 2>/dev/null || true
    waited=0
    while [ "$(count_processes vexa_immerse.exe)" != 0 ] || [ "$(count_processes vexa_launcher.exe)" != 0 ]; do
        waited=$((waited + 1))
        if [ "$waited" -gt 40 ]; then
            echo "a renderer outlived the program by 20 s"
            end_programs
            return 1
        fi
        sleep 0.5
    done
    echo "no renderer or launcher is left"
}
