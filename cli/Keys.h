#pragma once
// Public keys and identities on the command line: keygen and pubkey, the
// recipients of `encode -r/-R`, and the identities `-i` that decode files
// encrypted to recipients.

#include <memory>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/ConsoleHost.h"
#include "cli/Options.h"
#include "codec/Recipients.h"

namespace zarn::cli {

int RunKeygen(const Options& options, Console& console);
int RunPubkey(const Options& options, Console& console);

// Every key of -r and of the files of -R ("-": standard input); "" or the
// usage error that names the key or the file's line.
std::string ResolveRecipients(Options& options, Console& console);

// The identities of -i, else the default one, read with the passphrase of
// the usual options when one is protected; nothing after a failure printed.
// `exit` then holds the status.
std::shared_ptr<const std::vector<KeyPair>> LoadIdentities(const Options& options, Console& console,
                                                           ConsoleHost& host, int& exit);

} // namespace zarn::cli
