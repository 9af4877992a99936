# bash completion for lumivo-cli                                  -*- shell-script -*-
# Needs nothing from the bash-completion package, and works beside it.

_lumivo_cli_commands='iptc restore segments show tags thumbnail write xmp'
_lumivo_cli_groups='gps makernote xmp iptc thumbnail exif serial owner'

# The extensions each kind of file argument takes, lower case; folders are offered with all.
_lumivo_cli_jpeg='jpg jpeg jpe'
_lumivo_cli_raws='dng cr2 cr3 nef arw raf rw2 orf pef'
_lumivo_cli_sources="$_lumivo_cli_jpeg psd tif tiff heic heif hif avif png webp $_lumivo_cli_raws xmp"
_lumivo_cli_destinations="$_lumivo_cli_jpeg png webp tif tiff heic heif hif avif xmp"
_lumivo_cli_targets="$_lumivo_cli_jpeg psd png webp tif tiff heic heif hif avif xmp"

_lumivo_cli_options() {
    local metadata='--exclude --only --keep --shift-time --shift-gps-time --time-zone'
    case $1 in
        '') echo '-h --help --version' ;;
        iptc | segments | tags) echo '-h --help --json' ;;
        restore)
            echo "-h --help --jobs --json --quiet --orientation --no-iptc --preserve-time --backup --pair" \
                "--dry-run --force --recursive --strict --sidecars --match $metadata --debug"
            ;;
        show) echo '-h --help --json --all --raw' ;;
        thumbnail) echo '-h --help' ;;
        write) echo "-h --help --json --no-iptc --preserve-time --backup --force --dry-run $metadata" ;;
        xmp) echo '-h --help --tree --json --regenerate' ;;
    esac
}

_lumivo_cli_takes_value() {
    case $1 in
        --jobs | --orientation | --match | --exclude | --only | --keep | --shift-time | --time-zone) return 0 ;;
    esac
    return 1
}

# Prints the candidates for the value of option $1 that start with $2.
_lumivo_cli_values() {
    local value=$2 head= group IFS=$' \t\n'
    case $1 in
        --orientation) compgen -W 'keep auto reset' -- "$value" ;;
        --match) compgen -W 'name picture name,picture' -- "$value" ;;
        --exclude | --only | --keep)
            # A comma-separated list: each group once.
            [[ $value == *,* ]] && head=${value%,*},
            for group in $(compgen -W "$_lumivo_cli_groups" -- "${value##*,}"); do
                [[ ,$head == *,$group,* ]] || printf '%s\n' "$head$group"
            done
            ;;
    esac
}

# Prints the folders and the files with one of the extensions $2... (any case) that start with $1.
_lumivo_cli_files() {
    local word=$1 extensions=" ${*:2} " name lower IFS=$'\n'
    compgen -d -- "$word"
    [[ -n ${extensions// /} ]] || return 0
    for name in $(compgen -f -- "$word"); do
        [[ -d $name ]] && continue
        lower=${name,,}
        lower=${lower##*/}
        [[ $lower == *.* && $extensions == *" ${lower##*.} "* ]] && printf '%s\n' "$name"
    done
}

_lumivo_cli() {
    local IFS=$' \t\n'
    # bash splits "--match=name,picture" and "+01:00" at the word breaks; the command line's own
    # words are needed, so put back together what was typed without a space between.
    local -a words=() starts=()
    local i word lead position=0 cword=0
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $word ]]; then
            lead=${COMP_LINE:position}
            lead=${lead%%"$word"*}
        else
            # Only the word at the cursor is empty.
            lead=' '
        fi
        if ((i > 0)) && [[ -z $lead ]]; then
            words[-1]+=$word
        else
            words+=("$word")
            if [[ -n $word ]]; then starts+=($((position + ${#lead}))); else starts+=("$COMP_POINT"); fi
        fi
        [[ -n $word ]] && position=$((position + ${#lead} + ${#word}))
        ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1))
    done
    local cur=
    if ((COMP_POINT > starts[cword])); then
        cur=${COMP_LINE:starts[cword]:COMP_POINT-starts[cword]}
    fi
    # What readline replaces starts after the last word break; the replies must leave out what
    # comes before it.
    local k kept= char
    for ((k = ${#cur} - 1; k >= 0; k--)); do
        char=${cur:k:1}
        [[ $char == [[:space:]\"\'] || $COMP_WORDBREAKS != *"$char"* ]] && continue
        ((k > 0)) && [[ ${cur:k-1:1} == \\ ]] && continue
        kept=${cur:0:k+1}
        break
    done
    cur=${cur//\\/}
    kept=${kept//\\/}
    # Inside an opened quote readline completes what follows it.
    if [[ -z $kept && $cur == [\"\']* ]]; then
        cur=${cur:1}
    fi

    local command= positionals=0 pair= options_end=
    for ((i = 1; i < ${#words[@]}; i++)); do
        word=${words[i]}
        if ((i < cword)) && [[ -z $command ]]; then
            [[ " $_lumivo_cli_commands " == *" $word "* ]] && command=$word
        elif [[ -n $options_end ]]; then
            ((i < cword)) && ((positionals++))
        elif [[ $word == -- ]]; then
            ((i < cword)) && options_end=1
        elif [[ $word == --pair ]]; then
            pair=1
        elif ((i < cword)); then
            if [[ $word == -?* ]]; then
                _lumivo_cli_takes_value "$word" && ((i++))
            else
                ((positionals++))
            fi
        fi
    done

    local -a replies=()
    local prev=${words[cword - 1]}
    IFS=$'\n'
    if [[ -z $options_end && $cur == --*=* ]] && _lumivo_cli_takes_value "${cur%%=*}"; then
        replies=($(_lumivo_cli_values "${cur%%=*}" "${cur#*=}"))
        replies=("${replies[@]/#/${cur%%=*}=}")
    elif [[ -z $options_end && -n $command ]] && _lumivo_cli_takes_value "$prev"; then
        replies=($(_lumivo_cli_values "$prev" "$cur"))
    elif [[ -z $options_end && $cur == -* ]]; then
        replies=($(IFS=' '; compgen -W "$(_lumivo_cli_options "$command")" -- "$cur"))
    elif [[ -z $command ]]; then
        replies=($(IFS=' '; compgen -W "$_lumivo_cli_commands" -- "$cur"))
    else
        local extensions=
        case $command:$positionals in
            restore:*) [[ -n $pair ]] && extensions=folders ;;
        esac
        if [[ -z $extensions ]]; then
            case $command:$positionals in
                iptc:0 | show:0 | tags:0 | thumbnail:0 | xmp:0 | restore:0 | write:0)
                    extensions=$_lumivo_cli_sources ;;
                segments:0 | thumbnail:1) extensions=$_lumivo_cli_jpeg ;;
                restore:*) extensions=$_lumivo_cli_destinations ;;
                write:*) extensions=$_lumivo_cli_targets ;;
            esac
        fi
        if [[ -n $extensions ]]; then
            [[ $extensions == folders ]] && extensions=
            compopt -o filenames 2>/dev/null
            replies=($(IFS=' '; _lumivo_cli_files "$cur" $extensions))
        fi
    fi
    COMPREPLY=("${replies[@]#"$kept"}")
}

complete -F _lumivo_cli lumivo-cli
