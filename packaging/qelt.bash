# bash completion for qelt: subcommands, options and their values, picture files.

_qelt_files() {
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$1"))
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
        --format) COMPREPLY=($(compgen -W "hex asm listing c bin pbm xbm png" -- "$cur")); return ;;
        --dither) COMPREPLY=($(compgen -W "floyd-steinberg atkinson bayer" -- "$cur")); return ;;
        --fit) COMPREPLY=($(compgen -W "stretch contain cover none" -- "$cur")); return ;;
        --rotate) COMPREPLY=($(compgen -W "90 180 270" -- "$cur")); return ;;
        --flip) COMPREPLY=($(compgen -W "h v" -- "$cur")); return ;;
        --background) COMPREPLY=($(compgen -W "white black" -- "$cur")); return ;;
        --directive) COMPREPLY=($(compgen -W "DB db .db .byte" -- "$cur")); return ;;
        --threshold) COMPREPLY=($(compgen -W "auto 50% 128" -- "$cur")); return ;;
        -o|--output) _qelt_files "$cur"; return ;;
        # Numbers and names: nothing sensible to offer.
        --brightness|--contrast|--gamma|--offset|--frame|--name|--zoom) return ;;
    esac

    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "convert render send devices --help --version" -- "$cur"))
        return
    fi
    if [ "$command" = send ] && [ "$COMP_CWORD" -eq 2 ]; then
        COMPREPLY=($(compgen -W "lcd eprom show" -- "$cur"))
        return
    fi
    if [ "$target" = eprom ] && [ "$COMP_CWORD" -eq 3 ] && [[ $cur != -* ]]; then
        COMPREPLY=($(compgen -W "$(echo {0..63})" -- "$cur"))
        return
    fi

    local preparation="--inverse --threshold --dither --brightness --contrast --gamma --fit --offset --rotate --flip --background --frame"
    local options=""
    case $command in
        convert) options="$preparation --format --directive --name --progmem --zoom -o --output" ;;
        render) options="--zoom -o --output" ;;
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
        COMPREPLY=($(compgen -W "$options -h --help" -- "$cur"))
    elif [ "$command" != devices ] && [ "$target" != show ]; then
        _qelt_files "$cur"
    fi
}

complete -F _qelt qelt
