# bash completion for qelt: subcommands, options and their values, picture files.

_qelt_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# _qelt_words "WORD WORD ...": the words that begin with the current word.
_qelt_words() {
    mapfile -t COMPREPLY < <(compgen -W "$1" -- "$cur")
}

_qelt() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    local command=${COMP_WORDS[1]} target=""
    [ "$command" = send ] && target=${COMP_WORDS[2]}
    COMPREPLY=()
    # bash splits "--format=asm" at the "=": complete the value of the option before it.
    if [ "$cur" = "=" ]; then
        cur=""
    elif [ "$prev" = "=" ] && [ "$COMP_CWORD" -ge 2 ]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi

    case $prev in
        --format) _qelt_words "hex asm listing c bin pbm xbm png"; return ;;
        --dither) _qelt_words "floyd-steinberg atkinson bayer"; return ;;
        --fit) _qelt_words "stretch contain cover none"; return ;;
        --rotate) _qelt_words "0 90 180 270"; return ;;
        --flip) _qelt_words "h v"; return ;;
        --background) _qelt_words "white black"; return ;;
        --directive) _qelt_words "DB db .db .byte dt"; return ;;
        --layout) _qelt_words "page-lsb page-msb rows-msb rows-lsb"; return ;;
        --storage) _qelt_words "static extern"; return ;;
        --threshold) _qelt_words "auto 50% 128"; return ;;
        --loop) _qelt_words "forever 2"; return ;;
        --input) _qelt_words "pbm raw"; return ;;
        -o|--output) _qelt_files "$cur"; return ;;
        # Numbers and names: nothing sensible to offer.
        --brightness|--contrast|--gamma|--offset|--frame|--size|--name|--zoom|--delay|--fps|--start|--duration) return ;;
    esac

    if [ "$COMP_CWORD" -eq 1 ]; then
        # A command, or else a picture to open in the window.
        _qelt_words "convert render send play devices --help --version"
        [ ${#COMPREPLY[@]} -eq 0 ] && _qelt_files "$cur"
        return
    fi
    if [ "$command" = send ] && [ "$COMP_CWORD" -eq 2 ]; then
        _qelt_words "lcd eprom show"
        return
    fi
    if [ "$target" = eprom ] && [ "$COMP_CWORD" -eq 3 ] && [[ $cur != -* ]]; then
        _qelt_words "$(printf '%s ' {0..63})"
        return
    fi

    local preparation="--inverse --threshold --dither --brightness --contrast --gamma --fit --offset --rotate --flip --background --frame --size"
    local options=""
    case $command in
        convert) options="$preparation --all-frames --format --directive --layout --name --progmem --storage --zoom -o --output" ;;
        render) options="--size --layout --zoom -o --output" ;;
        play) options="${preparation% --frame --size} --delay --fps --loop --start --duration --input --verbose" ;;
        send)
            case $target in
                lcd) options="$preparation --quiet" ;;
                eprom) options="$preparation --all-frames --quiet" ;;
                show) options="--quiet" ;;
            esac
            ;;
        devices) options="" ;;
        *) return ;;
    esac

    if [[ $cur == -* ]]; then
        _qelt_words "$options -h --help"
    elif [ "$command" != devices ] && [ "$target" != show ]; then
        _qelt_files "$cur"
    fi
}

complete -F _qelt qelt
