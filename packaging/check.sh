#!/usr/bin/env bash
# Builds the Debian package in BUILD_DIR (default build) and checks it without installing it:
# contents, control fields, the desktop entry, the metainfo, the man page, the completion, and that
# the man page and the completion know every option that qelt --help lists. Also that scripts/run
# works from any directory and keeps its stdout for qelt's data.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "packaging check: $*" >&2; failures=$((failures + 1)); }

cmake --build "$build" --target package >&2

version=$("$build/cli/qelt" --version | sed -n 's/^qelt //p')
arch=$(dpkg --print-architecture)
deb="$build/qelt_${version}_${arch}.deb"
if [ -z "$version" ] || [ ! -f "$deb" ]; then
    echo "packaging check: no $deb for the version qelt prints" >&2
    exit 1
fi

# Contents.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' > "$work/listing"
expected=(usr/bin/qelt usr/libexec/qelt/qelt-window usr/libexec/qelt/qelt-video usr/libexec/qelt/qelt-tiff.so usr/libexec/qelt/qelt-webp.so usr/lib/udev/rules.d/70-qelt.rules usr/share/applications/qelt.desktop
    usr/share/metainfo/org.example.qelt.metainfo.xml usr/share/man/man1/qelt.1.gz
    usr/share/bash-completion/completions/qelt usr/share/icons/hicolor/scalable/apps/qelt.svg)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/qelt.png"); done
for path in "${expected[@]}"; do
    grep -q " root/root \./$path\$" "$work/listing" || fail "the package lacks /$path (or it is not root's)"
done
for program in usr/bin/qelt usr/libexec/qelt/qelt-window usr/libexec/qelt/qelt-video; do
    grep -q "^-rwxr-xr-x root/root \./$program\$" "$work/listing" || fail "/$program is not an executable 0755 file"
done

# Control fields: the dependencies are computed from the programs, so the window's libraries must be there.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qelt ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version '$(field Version)' is not qelt --version's '$version'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture '$(field Architecture)' is not '$arch'"
# (Outputs are kept in files: grep -q ending a pipe early would fail it under pipefail.)
field Depends | tr ',' '\n' > "$work/depends"
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libavcodec59 libavformat59 libswscale6; do
    grep -q "^ *$library (>= " "$work/depends" || fail "Depends has no versioned $library: $(field Depends)"
done
dpkg-deb -I "$deb" > "$work/info"
grep -q ' postinst ' "$work/info" || fail "the package has no postinst"
grep -q ' postrm ' "$work/info" || fail "the package has no postrm"

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
root=$work/root
qelt=$root/usr/bin/qelt
[ "$("$qelt" --version)" = "qelt $version" ] || fail "the packaged qelt prints '$("$qelt" --version)'"
# The command line needs no Qt library at all; the window program has Qt's widgets.
readelf -d "$qelt" > "$work/qelt-needed"
readelf -d "$root/usr/libexec/qelt/qelt-window" > "$work/window-needed"
! grep -q 'NEEDED.*libQt' "$work/qelt-needed" || fail "/usr/bin/qelt needs Qt: $(grep -o 'libQt[^]]*' "$work/qelt-needed" | paste -sd' ')"
grep -q 'NEEDED.*libQt6Widgets' "$work/window-needed" || fail "the window program does not need Qt's widgets"
# libtiff and libwebp come with their modules, loaded when a TIFF or WebP is opened.
for library in libtiff libwebp; do
    ! grep -q "NEEDED.*$library" "$work/qelt-needed" "$work/window-needed" || fail "qelt or the window program needs $library at start"
done
# The packaged qelt finds the packaged TIFF module: a 1 x 1 grey TIFF, uncompressed, made by hand.
{
    printf 'II*\0\10\0\0\0\10\0'
    for entry in '\0\1\3\0\1\0\0\0\1\0\0\0' '\1\1\3\0\1\0\0\0\1\0\0\0' '\2\1\3\0\1\0\0\0\10\0\0\0' \
        '\3\1\3\0\1\0\0\0\1\0\0\0' '\6\1\3\0\1\0\0\0\1\0\0\0' '\21\1\4\0\1\0\0\0\156\0\0\0' \
        '\26\1\3\0\1\0\0\0\1\0\0\0' '\27\1\4\0\1\0\0\0\1\0\0\0'; do
        printf "$entry"
    done
    printf '\0\0\0\0\377'
} > "$work/grey.tif"
tiff_bytes=$("$qelt" convert "$work/grey.tif" --format bin 2>"$work/tiff-err" | wc -c) || true
[ "$tiff_bytes" = 1024 ] || fail "the packaged qelt cannot convert a TIFF: $(cat "$work/tiff-err")"
# FFmpeg's libraries are the video program's alone.
readelf -d "$root/usr/libexec/qelt/qelt-video" > "$work/video-needed"
! grep -q 'NEEDED.*libav\|NEEDED.*libsw' "$work/qelt-needed" || fail "/usr/bin/qelt needs FFmpeg: $(grep -o 'lib[as][vw][^]]*' "$work/qelt-needed" | paste -sd' ')"
grep -q 'NEEDED.*libavcodec' "$work/video-needed" || fail "the video program does not need libavcodec"
# Without a command the packaged qelt finds the packaged window program, which (with no display
# here) says that there is none.
no_display=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$qelt" 2>&1 >/dev/null) && fail "qelt without a display exits with 0"
[[ $no_display == "qelt: there is no display"* ]] || fail "the packaged qelt without a command says '$no_display'"

# cmake --install puts the same files where the package does.
DESTDIR="$work/destdir" cmake --install "$build" --prefix /usr >/dev/null
diff <(cd "$root" && find . -type f | sort) <(cd "$work/destdir" && find . -type f | sort) >&2 \
    || fail "cmake --install and the package install different files"

# The maintainer scripts: valid sh, and harmless where no udev runs (this machine's build has none
# to talk to; a udevadm that fails must not be reached or matter).
mkdir "$work/fakebin"
printf '#!/bin/sh\necho "$@" >> "%s/udevadm-calls"\nexit 1\n' "$work" > "$work/fakebin/udevadm"
chmod +x "$work/fakebin/udevadm"
for script in postinst postrm; do
    sh -n "$work/control/$script" || fail "$script is not valid sh"
    [ -x "$work/control/$script" ] || fail "$script is not executable"
    if [ ! -S /run/udev/control ]; then
        PATH="$work/fakebin:$PATH" sh "$work/control/$script" configure || fail "$script fails without a running udev"
        [ ! -e "$work/udevadm-calls" ] || fail "$script called udevadm without a running udev"
    fi
done

# Desktop entry, metainfo (with the desktop entry it launches), icons.
desktop=$root/usr/share/applications/qelt.desktop
desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate rejects qelt.desktop"
grep -qx 'Exec=qelt %f' "$desktop" || fail "qelt.desktop does not start qelt with the file it opens"
grep -qx 'Icon=qelt' "$desktop" || fail "qelt.desktop does not name the qelt icon"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.example.qelt.metainfo.xml" >&2 \
    || fail "appstreamcli rejects the metainfo"
appstreamcli validate-tree --no-net "$root" >&2 || fail "appstreamcli rejects the installed tree"
for size in "${sizes[@]}"; do
    [[ $(file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/qelt.png") == "PNG image data, $size x $size,"* ]] \
        || fail "the ${size}x${size} icon is not a $size px PNG"
done

# Man page: renders without a warning; its text is kept for the option checks.
man=$root/usr/share/man/man1/qelt.1.gz
warnings=$(zcat "$man" | groff -ww -man -z 2>&1) || true
[ -z "$warnings" ] || fail "the man page renders with warnings: $warnings"
zcat "$man" | groff -man -Tascii -P-cbou -rLL=300n -rHY=0 2>/dev/null > "$work/man.txt"

# Completion: loads, and completes subcommands, options and values.
completion=$root/usr/share/bash-completion/completions/qelt
export BASH_COMPLETION_USER_DIR=$work/none   # a qelt completion in the user's own folder would win
bash -n "$completion" || fail "the completion script does not parse"
# complete_words "WORD WORD ..." CURRENT: the candidates for CURRENT, one a line. bash-completion's
# loader finds the script where the package puts it, as it does in a user's shell.
complete_words() {
    local words
    read -ra words <<< "$1"
    XDG_DATA_DIRS=$root/usr/share bash --norc --noprofile -c '
        . /usr/share/bash-completion/bash_completion
        __load_completion qelt && [ "$(complete -p qelt)" = "complete -F _qelt qelt" ] || exit 1
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _qelt qelt "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "${words[@]}" "$2" || fail "bash-completion does not load the completion for qelt"
}
offers() {  # offers "LINE" "CURRENT" WORD...: completing LINE + CURRENT offers every WORD
    local line=$1 current=$2; shift 2
    local got; got=$(complete_words "$line" "$current")
    for word in "$@"; do
        grep -qxF -- "$word" <<< "$got" || fail "completing '$line $current' does not offer '$word' (got: ${got//$'\n'/ })"
    done
}
offers "qelt" "con" convert
# And as a user meets it: Tab in an interactive bash on a terminal, bash-completion loaded.
for typed in "qelt con:qelt convert " "qelt send e:qelt send eprom "; do
    became=$(python3 "$source_dir/packaging/interactive-completion.py" "$root/usr/share" "${typed%%:*}") || true
    [ "$became" = "${typed#*:}" ] || fail "Tab after '${typed%%:*}' in an interactive bash gives '$became'"
done
offers "qelt send" "" lcd eprom show
offers "qelt send eprom" "6" 6 60 63
offers "qelt convert logo.png" "--dit" --dither
offers "qelt convert logo.png --format" "=" hex png
offers "qelt convert logo.png --format =" "b" bin

# Everything qelt --help and each command's --help list is known to the man page and the
# completion: the commands and their forms, each command's options, and the values an option lists.
options_in() { grep -oE '(^|[[ |])--?[a-z][a-z-]*' "$1" | sed 's/^[[ |]*//' | sort -u; }
"$qelt" --help > "$work/help"
forms=$(grep -oE '^ *qelt [a-z]+( [a-z]+)?' "$work/help" | sed 's/^ *qelt //' | sort -u)
while read -r form; do
    offers "qelt" "${form:0:2}" "${form%% *}"
    grep -q "^ *$form\b" "$work/man.txt" || fail "the man page does not describe 'qelt $form'"
done <<< "$forms"
cut -d' ' -f1 <<< "$forms" | sort -u > "$work/commands"
while read -r command; do
    # The virtual controller and an empty device tree: a command without a help of its own must not reach a device.
    QELT_HID=virtual QELT_SYSFS_ROOT="$work/none" QELT_DEV_ROOT="$work/none" \
        "$qelt" "$command" --help > "$work/help-$command" 2>/dev/null || continue
    cmp -s "$work/help" "$work/help-$command" && continue   # the whole usage again, not a help of its own
    offered=$(grep "^$command\b" <<< "$forms" | while read -r form; do complete_words "qelt $form" "-"; done)
    for option in $(options_in "$work/help-$command"); do
        grep -qxF -- "$option" <<< "$offered" || fail "completing after 'qelt $command' never offers $option, which its --help lists"
    done
done < "$work/commands"
for option in $(cat "$work/help"* | options_in -); do
    grep -qF -- "$option" "$work/man.txt" || fail "the man page does not mention $option"
    grep -qF -- "$option" "$completion" || fail "the completion does not know $option"
done
# Every QELT_ variable the program reads is in the man page's ENVIRONMENT.
sed -n '/^ENVIRONMENT/,/^FILES/p' "$work/man.txt" > "$work/environment.txt"
for variable in $(cd "$source_dir" && grep -rhoE '"QELT_[A-Z_]+"' --include='*.cpp' --include='*.h' \
        --exclude-dir='build*' --exclude-dir=tests --exclude-dir=bench --exclude-dir=fuzz . | tr -d '"' | sort -u); do
    grep -qw "$variable" "$work/environment.txt" || fail "the man page's ENVIRONMENT lacks $variable"
done
# "--format hex|asm|c": completing the option's value offers each; single capitals (N, N%) are placeholders.
while read -r option values; do
    for value in ${values//|/ }; do
        [[ $value =~ ^[A-Z]%?$ ]] && continue
        offers "qelt convert logo.png $option" "" "$value"
    done
done < <(grep -oE -- '--[a-z-]+ [A-Za-z0-9.%-]+(\|[A-Za-z0-9.%-]+)+' "$work/help" | sort -u)

# scripts/run from another directory: a relative picture path, and only qelt's bytes on stdout.
mkdir "$work/elsewhere"
cp "$root/usr/share/icons/hicolor/64x64/apps/qelt.png" "$work/elsewhere/picture.png"
if (cd "$work/elsewhere" && "$source_dir/scripts/run" convert picture.png --format bin > run.bin 2>/dev/null); then
    "$qelt" convert "$work/elsewhere/picture.png" --format bin > "$work/direct.bin"
    cmp -s "$work/elsewhere/run.bin" "$work/direct.bin" \
        || fail "scripts/run convert --format bin wrote $(wc -c < "$work/elsewhere/run.bin") bytes that are not qelt's page image"
else
    fail "scripts/run convert picture.png fails from another directory"
fi

[ "$failures" -eq 0 ] || { echo "packaging check: $failures problem(s) in $deb" >&2; exit 1; }
echo "packaging check: $deb is complete" >&2
