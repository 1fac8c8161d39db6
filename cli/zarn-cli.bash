# bash completion for zarn-cli

_zarn_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local commands="encode decode test info dump erase keygen pubkey"
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version -h -V" -- "$cur"))
        return
    fi

    local command=${words[1]}
    local passphrase="--passphrase-file --passphrase-fd -p --ask-passphrase"
    local report="-q --quiet -v --verbose -T --threads $passphrase"
    local transfer="-f --force -o --output -t --output-dir --rm -k --keep --sync $report"
    local options
    case $command in
        encode)
            options="-c --compress --no-compress -u --uuencode --header --no-header -m --message -e --encrypt
                     -r --recipient -R --recipients-file $transfer" ;;
        decode) options="-i --identity $transfer" ;;
        test) options="-i --identity $report" ;;
        keygen) options="-o --output -f --force --no-passphrase -q --quiet $passphrase" ;;
        pubkey) options="-q --quiet $passphrase" ;;
        dump) options="-n --lines -q --quiet" ;;
        erase) options="-f --force -q --quiet" ;;
        info) options="--json -i --identity -q --quiet $passphrase" ;;
        *) return ;;
    esac

    # Also the values of --output=FILE and --passphrase-file=FILE (split by -s).
    case $prev in
        -m | --message | -n | --lines | --passphrase-fd | -r | --recipient)
            return ;;
        -T | --threads)
            COMPREPLY=($(compgen -W "1 2 4 $(nproc 2>/dev/null)" -- "$cur"))
            return ;;
        --passphrase-file | -o | --output | -R | --recipients-file | -i | --identity)
            _filedir
            return ;;
        -t | --output-dir)
            _filedir -d
            return ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help --version" -- "$cur"))
        return
    fi
    if [[ $command == decode || $command == test ]]; then
        # Encoded and uuencoded files first; any file when none matches.
        _filedir '@(zrn|ZRN|uue|uu)'
        ((${#COMPREPLY[@]})) || _filedir
    else
        _filedir
    fi
}
complete -F _zarn_cli zarn-cli
