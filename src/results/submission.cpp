#include "results/submission.h"

#include "base/textcut.h"
#include "platform/settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace submission {

namespace {

bool has(const QString &env, const char *word)
{
    return env.contains(QLatin1String(word), Qt::CaseInsensitive);
}

// "https://" + host + path, refused unless the host setting names nothing but a host and port.
QString secureUrl(const QString &host, const QString &path)
{
    if (host.isEmpty())
        return QString();
    const QString text = QStringLiteral("https://") + host + path;
    const QUrl url(text, QUrl::StrictMode);
    // Comparing the path catches a slash in the host setting: "host/x" with "/result" parses to
    // the path "/x/result". A question mark or hash would push the path into the query or
    // fragment, and an at sign would turn what precedes it into user info.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.path() != path
        || url.hasQuery() || url.hasFragment())
        return QString();
    return text;
}

// Walks the members of the top-level object of a text that is already known to be valid JSON,
// keeping each member's raw value text, so that the way a number was written can be told.
class TopLevelMembers
{
public:
    explicit TopLevelMembers(const QByteArray &json)
        : text(json)
    { }

    // The raw texts of every member named key, in order; false when the text is not an object.
    bool rawValues(const QString &key, QList<QByteArray> *values)
    {
        skipBlanks();
        if (!take('{'))
            return false;
        // An empty object is a success with no values, which the caller must tell apart from a
        // match.
        skipBlanks();
        if (take('}'))
            return true;
        while (pos < text.size()) {
            skipBlanks();
            const int keyStart = pos;
            if (!skipString())
                return false;
            const QByteArray rawKey = text.mid(keyStart, pos - keyStart);
            skipBlanks();
            if (!take(':'))
                return false;
            skipBlanks();
            const int valueStart = pos;
            if (!skipValue())
                return false;
            // The key is compared decoded while the value is kept raw. Repeated keys are all
            // collected, which a parsed QJsonObject could not show.
            if (decodedKey(rawKey) == key)
                values->append(text.mid(valueStart, pos - valueStart));
            skipBlanks();
            if (take('}'))
                return true;
            if (!take(','))
                return false;
        }
        return false;
    }

private:
    static QString decodedKey(const QByteArray &rawKey)
    {
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + rawKey + ']');
        return wrapped.array().at(0).toString();
    }

    bool take(char c)
    {
        if (pos < text.size() && text.at(pos) == c) {
            ++pos;
            return true;
        }
        return false;
    }

    void skipBlanks()
    {
        while (pos < text.size()
            && (text.at(pos) == ' ' || text.at(pos) == '\t' || text.at(pos) == '\n'
                || text.at(pos) == '\r'))
            ++pos;
    }

    bool skipString()
    {
        if (!take('"'))
            return false;
        while (pos < text.size()) {
            const char c = text.at(pos++);
            if (c == '\\')
                ++pos;
            else if (c == '"')
                return true;
        }
        return false;
    }

    bool skipValue()
    {
        if (pos >= text.size())
            return false;
        const char first = text.at(pos);
        if (first == '"')
            return skipString();
        if (first == '{' || first == '[') {
            // One counter serves both kinds of bracket because the text is known to be valid JSON.
            // For {"a":[1]} it goes 1, 2, 1, 0 and the scan stops just past the last brace.
            // Strings are skipped whole so that brackets inside them do not count.
            int depth = 0;
            while (pos < text.size()) {
                const char c = text.at(pos);
                if (c == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                ++pos;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        // A number, true, false or null runs up to the next delimiter, which is left for the
        // caller to take.
        const int start = pos;
        while (pos < text.size() && !QByteArray(",}] \t\r\n").contains(text.at(pos)))
            ++pos;
        return pos > start;
    }

    // The scan only moves pos forward and never resets it, so one object serves a single rawValues
    // call.
    const QByteArray text;
    int pos = 0;
};

} // namespace

ServiceEnvironment apiEnvironment(const QString &env)
{
    // The order settles words that match twice: "pre-cn" gives Pre and "test-usa" gives Test.
    if (has(env, "test") || has(env, "dev"))
        return ServiceEnvironment::Test;
    if (has(env, "pre"))
        return ServiceEnvironment::Pre;
    if (has(env, "cn"))
        return ServiceEnvironment::Cn;
    if (has(env, "usa"))
        return ServiceEnvironment::Usa;
    return ServiceEnvironment::None;
}

ServiceEnvironment resultPageEnvironment(const QString &env)
{
    // Unlike in apiEnvironment, "dev" is not looked for here, so "dev" alone gives None, and "pre"
    // gives Test.
    if (has(env, "test") || has(env, "pre"))
        return ServiceEnvironment::Test;
    if (has(env, "cn"))
        return ServiceEnvironment::Cn;
    if (has(env, "usa"))
        return ServiceEnvironment::Usa;
    return ServiceEnvironment::None;
}

QString submissionUrl(const QString &env)
{
    QString host;
    switch (apiEnvironment(env)) {
    case ServiceEnvironment::Test:
        host = settings::apiHostTest();
        break;
    case ServiceEnvironment::Pre:
        host = settings::apiHostPre();
        break;
    case ServiceEnvironment::Cn:
        host = settings::apiHostCn();
        break;
    case ServiceEnvironment::Usa:
        host = settings::apiHostUsa();
        break;
    // The host stays empty, which secureUrl turns into an empty address.
    case ServiceEnvironment::None:
        break;
    }
    return secureUrl(host, QStringLiteral("/fusion-api/benchmark/renderIndex"));
}

QString resultPageUrl(const QString &env)
{
    QString host;
    switch (resultPageEnvironment(env)) {
    case ServiceEnvironment::Test:
    // resultPageEnvironment does not return Pre; the case keeps the switch complete over the enum.
    case ServiceEnvironment::Pre:
        host = settings::webHostTest();
        break;
    case ServiceEnvironment::Cn:
        host = settings::webHostCn();
        break;
    case ServiceEnvironment::Usa:
        host = settings::webHostUsa();
        break;
    case ServiceEnvironment::None:
        break;
    }
    return secureUrl(host, QStringLiteral("/result"));
}

bool replyAccepted(const QByteArray &body, QString *ignoredWhy)
{
    if (body.size() > maxReplyBytes) {
        if (ignoredWhy)
            *ignoredWhy = QStringLiteral("larger than %1 bytes").arg(maxReplyBytes);
        return false;
    }
    const QByteArray text = textcut::utf8UpToNul(body).toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue code = document.object().value(QStringLiteral("code"));
    if (!code.isDouble() || code.toDouble() != 0.0)
        return false;
    // The parsed value cannot tell 0 from 0.0 or 0e0: only the written text can.
    QList<QByteArray> written;
    if (!TopLevelMembers(text).rawValues(QStringLiteral("code"), &written) || written.isEmpty())
        return false;
    // Which of several would count is anyone's guess: none does.
    if (written.size() > 1) {
        if (ignoredWhy)
            *ignoredWhy = QStringLiteral("\"code\" given %1 times").arg(written.size());
        return false;
    }
    return written.first() == "0" || written.first() == "-0";
}

ReplyVerdict judgeReply(const ServiceExchange &exchange)
{
    ReplyVerdict verdict;
    if (!exchange.replyWhole) {
        // A reason is given only if some bytes came; with none there was no answer to ignore, and
        // ignoredWhy stays empty.
        if (!exchange.reply.isEmpty())
            verdict.ignoredWhy = exchange.notWholeWhy.isEmpty() ? QStringLiteral("cut short")
                                                                : exchange.notWholeWhy;
        return verdict;
    }
    verdict.accepted = replyAccepted(exchange.reply, &verdict.ignoredWhy);
    return verdict;
}

} // namespace submission
