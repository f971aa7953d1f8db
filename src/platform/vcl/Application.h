#pragma once
// The application object: one per program, over QApplication.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class Exception;
class QEventLoop;

class TApplication : public QObject {
    Q_OBJECT
public:
    // The QApplication must exist before; the global Application points here. Forms
    // report to it: the main form's close terminates it, and an exception leaving an
    // event handler goes to its standard error report.
    TApplication();
    ~TApplication() override; // the forms it owns go with it (TForm follows its owner)

    // Makes the fonts the forms ask for available (Wine's free Tahoma, when installed).
    void Initialize();
    bool MainFormOnTaskBar = false; // the main form is a top-level window of its own here anyway

    // Creates a form owned by the application and sets reference to it; then the form
    // reads its layout and runs its create handler. An exception that leaves the handler
    // goes to the standard error report and creation goes on. The first form created
    // becomes the main form. An exception while the form itself is built (its layout)
    // leaves reference null, destroys the form and reaches the caller.
    template <class TFormClass> void CreateForm(TFormClass*& reference);

    // Shows the main form and processes messages until the main form closes (forms
    // call Terminate then) or Terminate is called. Without a main form it returns at once.
    void Run();
    void Terminate();
    bool Terminated() const { return fTerminated; }
    static void ProcessMessages(); // needs no application object

    QWidget* MainForm() const { return fMainForm; }
    static QString ExeName();  // the running program's full path; needs no application object
    QString Title() const;     // TitleOf(ExeName())

    // The standard error report: a box with the error icon, ErrorReportText of the message,
    // one OK button, captioned Title(). EAbort is not reported.
    void ShowException(const Exception& error);
    // Reports the exception being handled; call it only inside a catch block.
    void HandleException();

    // The program file's name after the last "/", up to its first ".", the first
    // character kept and the rest in lower case.
    static QString TitleOf(const QString& exeName);
    // The message with a full stop appended when its last character's code is above that
    // of "."; a message without words (empty or only blanks) reads "Unknown error.".
    static QString ErrorReportText(const QString& message);

private:
    QPointer<QWidget> fMainForm;
    QEventLoop* fLoop = nullptr;
    bool fTerminated = false;
};

extern TApplication* Application;

template <class TFormClass> void TApplication::CreateForm(TFormClass*& reference)
{
    auto* form = new TFormClass(this);
    reference = form;
    try {
        form->AfterConstruction(); // the layout, then the create handler
    } catch (...) {
        reference = nullptr;
        delete form;
        throw;
    }
    if (!fMainForm)
        fMainForm = form;
}
