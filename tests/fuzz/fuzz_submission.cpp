// Any bytes as the benchmark service's reply: it accepts the record only where the reply is a
// JSON object whose "code" reads as zero.
#include "base/textcut.h"
#include "results/submission.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    if (!submission::replyAccepted(body))
        return 0;
    const QJsonDocument reply = QJsonDocument::fromJson(textcut::utf8UpToNul(body).toUtf8());
    const QJsonValue code = reply.object().value(QLatin1String("code"));
    if (!reply.isObject() || !code.isDouble() || code.toDouble() != 0.0)
        std::abort();
    return 0;
}
