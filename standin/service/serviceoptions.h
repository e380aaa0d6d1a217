#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// How the stand-in answers a posted record.
struct ServiceOptions
{
    QSslCertificate certificate;
    QSslKey key;
    QString recordsDir; // every record received is kept here; empty keeps none
    QByteArray reply = "{\"code\":0}";
    int status = 200;
    int delayMs = 0; // below zero: never answer
    QByteArray redirect; // answer a post with a redirect to this address instead
    int redirectStatus = 307; // the redirect's status
    int cutBody = -1; // at zero or more: send only that much of the answer's body, then stall
};
