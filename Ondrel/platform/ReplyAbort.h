#pragma once

class QNetworkReply;

namespace ReplyAbort {

// Ends a reply that is still transferring, as QNetworkReply::abort() does, and says
// whether it did. A reply that has already failed is left alone: its finished() is on the
// way, and aborting it would report a second error, which Qt refuses with a warning.
bool abortRunning(QNetworkReply *reply);

// Ends a running reply and deletes it at once, with whatever its transfer still queued for
// it: a failure the transfer reported at the same moment is never delivered to the ended
// reply. A reply that has already failed is left to finish (and be deleted) by itself.
void abortAndDelete(QNetworkReply *reply);

} // namespace ReplyAbort
