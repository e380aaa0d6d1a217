# The Windows sandbox: the program folder as a user unpacks it, with the test stand-ins for what
# Wine lacks beside it, and the renderer stand-in installed as Vexa Render is installed, into the
# Wine prefix WINEPREFIX. Read by tests/windows/steps.sh and scripts/main-job --windows, which
# set build (the Windows build folder) and zip (its zip).

windows_path() { winepath -w "$1" 2>/dev/null; }

# A new prefix at WINEPREFIX, waited for until its registry is written. Wine hands no QT_*
# variable of this machine's environment to a Windows program: the windows are drawn off
# screen through the prefix's own environment, since Wine here has no display.
make_prefix() {
    timeout 300 wineboot -i || return 1
    timeout 60 wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d offscreen /f || return 1
    # A program that crashes ends at once, as on a machine with no debugger: Wine's own would
    # start and wait at its crash dialog.
    timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f ||
        return 1
    timeout 60 wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /f || return 1
    timeout 120 wineserver -w
}

# The program folder as a user unpacks it from the zip, into $1, with the suite's stand-ins for
# what Wine lacks beside the program, where Windows looks first for the libraries and programs
# it loads, and Qt's offscreen platform (the zip itself never holds them).
unpack_program() {
    local into=$1
    rm -rf "$into"
    mkdir -p "$into"
    python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
        "$zip" "$into" || return 1
    program_dir=$into/$(basename "$zip" .zip)
    [ -f "$program_dir/VexaBenchmark.exe" ] || { echo "no VexaBenchmark.exe in the zip"; return 1; }
    cp "$build/tests/standins/nvidia/nvapi64.dll" "$build/tests/standins/tools/dxdiag.exe" \
        "$build/tests/standins/tools/powershell.exe" "$program_dir/" || return 1
    # Wine here has no display: the windows are drawn off screen (make_prefix), as in the Linux
    # suite, so that a start that would wait for a user at a window ends instead.
    (
        # shellcheck disable=SC1091
        . "$build/tests/wine-settings.sh"
        cp "$VEXA_WINDOWS_PREFIX/plugins/platforms/qoffscreen.dll" "$program_dir/platforms/"
    )
}

# The renderer stand-in installed into $1 as Vexa Render is on a Windows machine: its two
# programs with the libraries they load, its settings files, and the uninstall entry of the
# user's registry that the installation check reads. $2 is "fast" for a draft render, "slow" for
# a full one on one processor, which runs for minutes.
install_renderer() {
    local dir=$1 speed=$2
    rm -rf "$dir"
    mkdir -p "$dir/usr"
    cp "$build/standin/vexa_launcher.exe" "$build/standin/vexa_immerse.exe" "$dir/" || return 1
    # The renderer's own libraries, as its installer leaves them beside it.
    (
        # shellcheck disable=SC1091
        . "$build/tests/wine-settings.sh"
        cp "$VEXA_WINDOWS_PREFIX"/bin/Qt5Core.dll "$VEXA_WINDOWS_PREFIX"/bin/Qt5Gui.dll \
            "$VEXA_WINDOWS_FFMPEG"/bin/*.dll "$dir/"
    ) || return 1
    cp "$build/bin/libstdc++-6.dll" "$build/bin/libgcc_s_seh-1.dll" "$build/bin/libwinpthread-1.dll" "$dir/"
    printf '[Version]\r\nInstallerVersion=2.9.0.0000\r\n\r\n[Environment]\r\nenv=test\r\n' >"$dir/config.ini"
    {
        printf '[Render]\r\nQuality=256\r\n'
        [ "$speed" != fast ] || printf '\r\n[Immerse]\r\nResolutionScale=0.125\r\n'
        [ "$speed" != slow ] || printf '\r\n[Immerse]\r\nThreads=1\r\n'
    } >"$dir/usr/usr.ini"
    local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexa Render'
    wine reg add "$key" /v DisplayName /t REG_SZ /d "Vexa Render" /f || return 1
    wine reg add "$key" /v DisplayVersion /t REG_SZ /d "2.9.0.0000" /f || return 1
    wine reg add "$key" /v BenchmarkPath_2.9 /t REG_SZ /d "$(windows_path "$dir/vexa_immerse.exe")" /f ||
        return 1
    # Values reach the registry's files only when wineserver writes them out.
    timeout 60 wineserver -w || true
}

