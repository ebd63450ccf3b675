# fish completion for tidemark-cli
set -l commands clean config devices help login logout scan sync verify watch
complete -c tidemark-cli -f
complete -c tidemark-cli -n "not __fish_seen_subcommand_from $commands" -a clean -d 'Delete the media already in Google Drive'
complete -c tidemark-cli -n "not __fish_seen_subcommand_from $commands" -a config -d 'Show or change credentials and settings'
complete -c tidemark-cli -n "not __fish_seen_subcommand_from $commands" -a devices -d 'List the connected DJI cameras and cards'
complete -c tidemark-cli -n "not __fish_seen_subcommand_from $commands" -a help -d 'List the commands'
complete -c tidemark-cli -n "not __fish_seen_subcommand_from $commands" -a login -d 'Sign in to Google Drive'
complete -c tidemark-cli -n "not __fish_seen_subcommand_from $commands" -a logout -d 'Forget the Google tokens'
complete -c tidemark-cli -n "not __fish_seen_subcommand_from $commands" -a scan -d 'Scan the media of the connected volumes'
complete -c tidemark-cli -n "not __fish_seen_subcommand_from $commands" -a sync -d 'Upload the new media'
complete -c tidemark-cli -n "not __fish_seen_subcommand_from $commands" -a verify -d 'Check that the media are in Google Drive'
complete -c tidemark-cli -n "not __fish_seen_subcommand_from $commands" -a watch -d 'Sync every DJI volume as it is mounted'
complete -c tidemark-cli -l help -s h -d 'Show help'

complete -c tidemark-cli -n "__fish_seen_subcommand_from clean" -l synced -d 'Delete the synced files'
complete -c tidemark-cli -n "__fish_seen_subcommand_from clean" -l yes -d 'Do not ask'
complete -c tidemark-cli -n "__fish_seen_subcommand_from clean config devices scan sync verify" -l json -d 'Print JSON'
complete -c tidemark-cli -n "__fish_seen_subcommand_from login" -l no-browser -d 'Print the URL only'
complete -c tidemark-cli -n "__fish_seen_subcommand_from login config" -l insecure-storage -d 'Keep the secrets unencrypted in a 0600 file'
complete -c tidemark-cli -n "__fish_seen_subcommand_from sync verify" -F -d 'Media file'
complete -c tidemark-cli -n "__fish_seen_subcommand_from sync" -l limit-mbps -r -d 'Upload speed limit for this run, MB/s'
complete -c tidemark-cli -n "__fish_seen_subcommand_from sync" -l recheck -d 'Look for every file in Drive instead of trusting the ledger'
complete -c tidemark-cli -n "__fish_seen_subcommand_from verify" -l ignore-unsupported -d 'Files no sync takes may be lost'

complete -c tidemark-cli -n "__fish_seen_subcommand_from config; and not __fish_seen_subcommand_from show set" -a 'show set'
complete -c tidemark-cli -n "__fish_seen_subcommand_from set; and not __fish_seen_subcommand_from client-id client-secret target-folder date-subfolders min-video-mb upload-limit-mbps" -a 'client-id client-secret target-folder date-subfolders min-video-mb upload-limit-mbps'
complete -c tidemark-cli -n "__fish_seen_subcommand_from date-subfolders" -a 'on off'
complete -c tidemark-cli -n "__fish_seen_subcommand_from client-secret" -a '-' -d 'Read the secret from stdin'
