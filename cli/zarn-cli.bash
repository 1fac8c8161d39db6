# bash completion for zarn-cli

_zarn_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="encode decode info dump erase keygen pubkey"
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version -h -V" -- "$cur"))
        return
    fi

    local command=${words[1]}
    local passphrase="--passphrase-file --passphrase-fd -p --ask-passphrase"
    local transfer="-f --force -q --quiet -o --output -t --target-directory -T --threads $passphrase"
    local options
    case $command in
        encode)
            options="-c --compress --no-compress -u --uuencode --header --no-header -m --message -e --encrypt
                     -r --recipient -R --recipients-file $transfer" ;;
        decode) options="-i --identity $transfer" ;;
        keygen) options="-o --output -f --force --no-passphrase $passphrase" ;;
        pubkey) options=$passphrase ;;
        dump) options="-n --lines" ;;
        erase) options="-f --force" ;;
        info) options="-i --identity $passphrase" ;;
        *) return ;;
    esac

    case $prev in
        -m | --message | -n | --lines | --passphrase-fd | -r | --recipient)
            return ;;
        -T | --threads)
            COMPREPLY=($(compgen -W "1 2 4 $(nproc 2>/dev/null)" -- "$cur"))
            return ;;
        --passphrase-file | -o | --output | -R | --recipients-file | -i | --identity)
            _filedir
            return ;;
        -t | --target-directory)
            _filedir -d
            return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help --version" -- "$cur"))
        return
    fi
    if [[ $command == decode ]]; then
        # Encoded and uuencoded files first; any file when none matches.
        _filedir '@(zrn|ZRN|uue|uu)'
        ((${#COMPREPLY[@]})) || _filedir
    else
        _filedir
    fi
}
complete -F _zarn_cli zarn-cli
