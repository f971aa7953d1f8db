#pragma once
// Errors of the system are exceptions that carry a message text; EAbort is the
// silent kind that the standard error report never shows.
#include <QString>
#include <QByteArray>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : Message(std::move(message)), fUtf8(Message.toUtf8()) {}
    const char* what() const noexcept override { return fUtf8.constData(); }

    QString Message;

private:
    QByteArray fUtf8;
};

class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }
