#pragma once
// The application object: one per program, over QApplication.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class Exception;

class TApplication : public QObject {
    Q_OBJECT
public:
    // The QApplication must exist before; the global Application points here.
    TApplication();
    ~TApplication() override; // destroys the components it owns that are still alive

    void Initialize();
    bool MainFormOnTaskBar = false;

    // Creates a form as a component of the application; the first one created is the
    // main form. Construction builds the form from its stored layout and runs its
    // create handler; an exception that leaves the handler goes to ShowException.
    template <class TFormClass> void CreateForm(TFormClass*& reference);

    // Shows the main form and processes messages until it closes or Terminate is called.
    void Run();
    void Terminate();
    void ProcessMessages();

    // Takes ownership of a component: destroyed with the application object unless
    // destroyed earlier.
    void InsertComponent(QObject* component);

    QWidget* MainForm() const { return fMainForm; }
    QString ExeName() const;   // the running program's full path
    QString Title() const;     // the program file's name up to its first ".", first character kept, the rest lower case
    void ShowException(const Exception& error); // the standard error report (EAbort is not reported)

private:
    void adoptForm(QWidget* form, const std::function<void()>& runCreateHandler);
    QPointer<QWidget> fMainForm;
    std::vector<QPointer<QObject>> fComponents;
    bool fTerminated = false;
};

extern TApplication* Application;
