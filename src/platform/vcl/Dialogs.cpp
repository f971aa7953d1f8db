#include "platform/vcl/Dialogs.h"
#include "platform/sysutils/SysUtils.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/WindowSystem.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace {

void showModalBox(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    if (Vcl::Windowless())
        return; // nobody to press OK: answered at once, the trace line is the message
    QMessageBox box(icon, caption, text, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok); // Esc and the close box answer it too
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void WriteTraceLine(const QString& kind, const QString& text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    const QString program = host::ExtractFileName(TApplication::ExeName());
    const QByteArray bytes = (program + QStringLiteral(": ") + kind + QStringLiteral(": ") + line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void ShowInformation(const QString& text)
{
    WriteTraceLine(QStringLiteral("information"), text);
    showModalBox(QMessageBox::Information, QStringLiteral("Information"), text);
}

void ShowErrorBox(const QString& text, const QString& caption)
{
    WriteTraceLine(QStringLiteral("error"), text);
    showModalBox(QMessageBox::Critical, caption, text);
}
