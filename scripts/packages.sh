# Installs the Debian packages the build needs that are missing (sourced by run and test).
qelt_packages="cmake ninja-build g++ pkg-config python3 git qt6-base-dev qt6-image-formats-plugins libgl-dev libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev libwebp-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg libgtest-dev libgmock-dev libbenchmark-dev librsvg2-bin nasm gputils"
# The naming check (clang-tidy's run-clang-tidy) and the formatter.
qelt_check_packages="clang-tidy clang-format"
# The window tests under a window manager: an X server, the manager, the tools that watch and drive
# the window, and the clipboard reader.
qelt_window_test_packages="xvfb openbox xdotool x11-utils xclip"
# The firmware compilers the C output is built with where they are installed (the tests skip each
# one that is missing): AVR, ARM Cortex-M and 8051.
qelt_firmware_test_packages="gcc-avr avr-libc gcc-arm-none-eabi libnewlib-arm-none-eabi sdcc"
# What the package check needs besides the build: dpkg-shlibdeps, file, and the validators.
qelt_packaging_packages="dpkg-dev file desktop-file-utils appstream groff-base bash-completion"

# What bench/compare.sh and bench/hostile-pictures.sh run beside qelt (never the tests): hyperfine and
# GNU time; the format libraries' own tools, which make the pictures and give the JPEG floor; the
# peers; Xvfb for the window's start.
qelt_bench_packages="hyperfine time jq libjpeg-turbo-progs netpbm libvips-tools graphicsmagick python3-pil imagemagick xvfb webp"

# The fuzz preset's clang and its libFuzzer runtime; the version is named only in CMakePresets.json.
qelt_clang_packages() {
    local version
    version=$(sed -n 's/.*"CMAKE_CXX_COMPILER": "clang++-\([0-9][0-9]*\)".*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../CMakePresets.json")
    [ -n "$version" ] || { echo "CMakePresets.json names no clang++-N for the fuzz preset" >&2; return 1; }
    echo "clang-$version libclang-rt-$version-dev"
}

# The Windows cross compilers, Wine for both widths (wine32 is an i386 package), GoogleTest's
# sources for the cross build, Xvfb for the window, icotool for the programs' icon, wixl and
# msitools (msibuild, msiinfo) for the installers, and the GStreamer plugins through which Wine's
# Media Foundation decodes the video tests' clips (H.264 and FFV1 from gstreamer1.0-libav), for
# both widths.
qelt_windows_packages="g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 wine32:i386 googletest xvfb icoutils wixl msitools gstreamer1.0-plugins-good gstreamer1.0-plugins-good:i386 gstreamer1.0-libav gstreamer1.0-libav:i386"

# Lets apt install packages of another architecture (qelt_install_missing then updates the lists).
qelt_add_architecture() {
    dpkg --print-foreign-architectures | grep -qx "$1" && return 0
    echo "Adding the $1 architecture" >&2
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo dpkg --add-architecture "$1"
}

qelt_install_missing() {
    local missing=()
    for pkg in $qelt_packages "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # apt talks on stderr: the callers' stdout may carry qelt's data.
    # Another apt on the machine (an unattended upgrade, a second build) holds the lock for a while:
    # wait for it rather than fail.
    local wait=(-o DPkg::Lock::Timeout=600)
    { $sudo apt-get "${wait[@]}" update -qq &&
        DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait[@]}" install -y -qq "${missing[@]}"; } >&2
}
