#include "ReplyAbort.h"

#include <QNetworkReply>

namespace ReplyAbort {

bool abortRunning(QNetworkReply *reply)
{
    if (reply->isFinished() || reply->error() != QNetworkReply::NoError)
        return false;
    reply->abort();
    return true;
}

void abortAndDelete(QNetworkReply *reply)
{
    // abort() reports finished() at once; the receivers are done with the reply after it.
    if (abortRunning(reply))
        delete reply;
}

} // namespace ReplyAbort
