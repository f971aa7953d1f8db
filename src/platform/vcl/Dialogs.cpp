// The standard message dialogs.
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/WindowSystem.h"

#include <QMessageBox>
#include <QPushButton>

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
