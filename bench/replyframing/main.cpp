// Times the framing of the service's answer as the network module reads it: the bytes handed
// over in pieces as they come, a chunked answer of 1-byte chunks against an answer of the same
// size with a Content-Length.
//
//   vexa_bench_replyframing PIECE_BYTES
// prints, for each answer, "<form>: <processor milliseconds> ms for <pieces> pieces".
#include "transport/replyframing.h"

#include <QByteArray>

#include <cstdio>
#include <ctime>

namespace {

// The wire size of both answers: as much as a head and a body may hold together.
constexpr int wireBytes = 80 * 1024;

QByteArray chunkedAnswer()
{
    QByteArray answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    while (answer.size() + 6 + 5 <= wireBytes)
        answer += "1\r\n \r\n";
    return answer + "0\r\n\r\n";
}

QByteArray lengthAnswer()
{
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 00000\r\n\r\n";
    const int body = wireBytes - head.size();
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body).rightJustified(5, '0')
        + "\r\n\r\n" + QByteArray(body, ' ');
}

// Processor milliseconds to frame the answer in pieces; false when it is not whole at the end.
bool frame(const QByteArray &answer, int piece, double *ms)
{
    replyframing::Limits limits;
    limits.maxBodyBytes = answer.size();
    const std::clock_t start = std::clock();
    replyframing::Reader reader(limits);
    for (int at = 0; at < answer.size(); at += piece)
        reader.feed(answer.constData() + at, qMin(piece, int(answer.size()) - at));
    *ms = 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC;
    return reader.reply().state == replyframing::State::Complete;
}

} // namespace

int main(int argc, char **argv)
{
    const int piece = argc == 2 ? QByteArray(argv[1]).toInt() : 0;
    if (piece <= 0) {
        std::fprintf(stderr, "usage: vexa_bench_replyframing PIECE_BYTES\n");
        return 2;
    }
    const struct
    {
        const char *form;
        QByteArray answer;
    } answers[] = { { "chunked", chunkedAnswer() }, { "Content-Length", lengthAnswer() } };
    for (const auto &answer : answers) {
        double ms = 0;
        if (!frame(answer.answer, piece, &ms)) {
            std::fprintf(stderr, "the %s answer was not read whole\n", answer.form);
            return 1;
        }
        std::printf("%s: %.1f ms for %d pieces\n", answer.form, ms,
            (int(answer.answer.size()) + piece - 1) / piece);
    }
    return 0;
}
