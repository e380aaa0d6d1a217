#pragma once

#include <QByteArray>
#include <QString>
#include <QtPlugin>

// One post of a result record to the benchmark service and what came back.
struct ServiceExchange
{
    QString url;
    QByteArray body;
    QString caFile; // a PEM file of one more trusted CA for a private service, or empty
    QByteArray caCertificates; // what that file holds, read by the program
    // The proxy's address (curl's forms: "http://user:password@host:port", "socks5h://host") or
    // empty for none, and the hosts reached without it (curl's no_proxy list). The address may
    // hold a password: it is never logged.
    QString proxy;
    QString noProxy;
    int timeLimitMs = 0;
    qint64 maxReplyBytes = 0;

    QByteArray reply; // at most maxReplyBytes + 1 bytes of the answer
    int httpStatus = 0; // the answer's HTTP status; 0 when no HTTP answer came
    // The answer arrived whole: not cut off by the network, the time limit, its size or the
    // application quitting. An answer is whole whatever its HTTP status.
    bool replyWhole = false;
    QString notWholeWhy; // what cut it off, when it is not whole
};

// The program's network module. It lives in a library of its own beside the program and is
// loaded on the first submission, so that a run that submits nothing (every headless run) never
// loads the network libraries (about a megabyte of memory and some milliseconds of start-up).
class ServiceTransport
{
public:
    virtual ~ServiceTransport() = default;
    // Posts exchange.body to exchange.url over verified HTTPS and waits for the answer in an
    // event loop of its own, logging each step.
    virtual void post(ServiceExchange &exchange) = 0;
};

#define ServiceTransport_iid "com.vexa.benchmark.ServiceTransport/3"
Q_DECLARE_INTERFACE(ServiceTransport, ServiceTransport_iid)
