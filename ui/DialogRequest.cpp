/*
 * Collects the main dialog's current texts, ticks, overwrite consent and recipients into one
 * transfer request, without checking them.
 */
#include "ui/DialogRequest.h"

#include "app/DialogItems.h"

namespace zarn::ui {

TransferRequest DialogRequest(ZarnOperations& dialog)
{
    TransferRequest request;
    request.source = dialog.ItemText(item::SourceName);
    request.destination = dialog.ItemText(item::DestinationName);
    request.passphrase = dialog.ItemText(item::Passphrase);
    request.message = dialog.ItemText(item::Message);
    request.compress = dialog.CheckState(item::Compress) == 1;
    request.uuencode = dialog.CheckState(item::Uuencode) == 1;
    // There is no unprotected choice: an Encrypt box in a state other than 1 means scrambling,
    // whatever the passphrase field holds.
    request.protection = dialog.CheckState(item::Encrypt) == 1 ? Protection::Encrypt : Protection::Scramble;
    request.askHeader = true;
    request.overwrite = dialog.OverwriteConsent;
    request.recipients = dialog.ChosenRecipients;
    return request;
}

} // namespace zarn::ui
