#pragma once

#include "results/servicetransport.h"

#include <QByteArray>
#include <QString>

// The rules of a submission to the benchmark service that need no window and no network: which
// host an environment word names, what the request carries and when the service accepted it.
namespace submission {

enum class ServiceEnvironment { None, Test, Pre, Cn, Usa };

// The API environment named by the renderer's environment word: "test" or "dev", then "pre",
// "cn", "usa", each anywhere in the word and without regard to letter case; the first wins.
ServiceEnvironment apiEnvironment(const QString &env);
// The web site whose result page belongs to the word: "test", "pre" (the test site as well),
// "cn", "usa", in this order.
ServiceEnvironment resultPageEnvironment(const QString &env);

// The address the record is posted to, empty when the word names no environment.
QString submissionUrl(const QString &env);
// The result page for the word, empty when it names no web site.
QString resultPageUrl(const QString &env);

// The service accepted the record only when the reply is a JSON object whose one "code" member
// is written as the integer 0; a fraction such as 0.0, a string, null or anything else refuses.
// Where a reply is passed over although it may say 0 (too large, "code" given more than once),
// ignoredWhy tells why.
bool replyAccepted(const QByteArray &body, QString *ignoredWhy = nullptr);

// What a finished exchange with the service counts as.
struct ReplyVerdict
{
    bool accepted = false;
    QString ignoredWhy; // why an answer that came was not taken at its word; empty otherwise
};

// The service's answer decides alone, whatever the HTTP status it came with: a whole answer whose
// "code" is the integer 0 accepts the record, with 200 as with 404 or 500. An answer that did not
// arrive whole is no answer.
ReplyVerdict judgeReply(const ServiceExchange &exchange);

// Largest result file and largest reply read; anything bigger is not a record or an answer.
constexpr qint64 maxRecordBytes = 1024 * 1024;
constexpr qint64 maxReplyBytes = 64 * 1024;
// A CA file of a private service holds a certificate or a few; a bigger one is not one.
constexpr qint64 maxCaBytes = 1024 * 1024;

} // namespace submission
