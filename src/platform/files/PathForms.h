#pragma once
// The two forms of a path: the Windows form the system computes with (drive letter, "\")
// and the host's bytes the file system opens. Types of their own, so that the compiler
// refuses the one where the other is meant; files::hostPathOf turns the first into the
// second.
#include <QByteArray>
#include <QString>
#include <utility>

// "C:\lumo\firma3", as the system and its messages name it.
class WindowsPath {
public:
    WindowsPath() = default;
    explicit WindowsPath(QString text) : fText(std::move(text)) {}
    const QString& text() const { return fText; }
    friend bool operator==(const WindowsPath&, const WindowsPath&) = default;

private:
    QString fText;
};

// "/home/ana/.wine/dosdevices/c:/lumo/firma3": bytes, as the file system takes them.
class HostPath {
public:
    HostPath() = default;
    explicit HostPath(QByteArray bytes) : fBytes(std::move(bytes)) {}
    const QByteArray& bytes() const { return fBytes; }
    const char* c_str() const { return fBytes.constData(); }
    friend bool operator==(const HostPath&, const HostPath&) = default;

private:
    QByteArray fBytes;
};
