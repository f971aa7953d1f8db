// Forms built from stored layouts: reading, writing, round trips, malformed text,
// form events, alignment and window settings.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StoredLayout.h"
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

// A container control, so that layouts can nest controls inside controls.
class TTestPanel : public QWidget, public TControl {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(Vcl::Controls::TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(Vcl::Controls::TAnchors Anchors READ Anchors WRITE SetAnchors)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(QByteArray Data READ Data WRITE SetData)
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
    Q_PROPERTY(TNotifyEvent OnResize READ OnResize WRITE SetOnResize)
    Q_CLASSINFO("Default.Ratio", "0.5")
public:
    // The TControl base is handed this same widget, so the control half reads and writes the
    // geometry and font of the QWidget it is mixed into.
    explicit TTestPanel(QWidget* parent = nullptr) : QWidget(parent), TControl(this) {}
    QString Caption() const { return fCaption; }
    void SetCaption(const QString& value)
    {
        // The setter_refuses case depends on this throw: a setter that refuses a layout value must
        // come back as an ELayoutError on that property's line, with "p.Caption: no boom here" in
        // its message.
        if (value == QLatin1String("boom"))
            throw Exception(QStringLiteral("no boom here"));
        fCaption = value;
    }
    double Ratio() const { return fRatio; }
    void SetRatio(double value) { fRatio = value; }
    QByteArray Data() const { return fData; }
    void SetData(const QByteArray& value) { fData = value; }
    TNotifyEvent OnResize() const { return fOnResize; }
    void SetOnResize(const TNotifyEvent& value) { fOnResize = value; }

private:
    QString fCaption;
    // 0.5 matches the declared Default.Ratio, so a panel whose Ratio was never set has nothing to
    // write for it. The 1.25 in kFormLayout differs from it.
    double fRatio = 0.5;
    // Filled from a {...} block of hex digits. In kFormLayout the block "00FF7F" and "80" runs
    // across two lines and becomes the four bytes 00 FF 7F 80.
    QByteArray fData;
    // Bound from the layout by handler name, not by pointer. kFormLayout binds it to the form's
    // btnOkClick, which the read test then calls with the panel as sender.
    TNotifyEvent fOnResize;
};
// Registering makes the class name usable after the colon in an "object name: TTestPanel" line. A
// name that was never registered fails with "class ... is not known", as the unknown_class case
// shows.
VCL_REGISTER_CLASS(TTestPanel)

// Defaults declared in the spellings a layout accepts, and one declared wrongly.
class TDefaultsProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Flag MEMBER Flag)
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(QString Text MEMBER Text)
    Q_PROPERTY(Vcl::Controls::TAnchors Anchors MEMBER Anchors)
    Q_CLASSINFO("Default.Flag", "true")
    Q_CLASSINFO("Default.Count", "$10")
    Q_CLASSINFO("Default.Text", "'a' + #98")
    Q_CLASSINFO("Default.Anchors", " [akTop,akRight] ")
public:
    // Each field starts at its declared default, written in a different spelling: "true", "$10"
    // (hex, 16), "'a' + #98" (the text "ab") and " [akTop,akRight] " with spaces around it. An
    // untouched probe must therefore write no property lines at all.
    bool Flag = true;
    int Count = 16;
    QString Text = QStringLiteral("ab");
    TAnchors Anchors = TAnchors(akTop | akRight);
};

// "1 2" is two values where one is expected. Writing this object must throw an Exception that
// quotes the default, the property and the class, rather than pick one of the two numbers.
class TBadDefault : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER Count)
    Q_CLASSINFO("Default.Count", "1 2")
public:
    int Count = 1;
};

// A form whose public slots are the handlers that layouts bind by name. Every handler appends a
// record to calls, so tests can check both what ran and in what order.
class TfrmTeste : public TForm {
    Q_OBJECT
    Q_PROPERTY(TBitBtn* btnOk MEMBER btnOk)
public:
    // The layout argument is only kept here. A path that does not exist causes no error until
    // AfterConstruction runs, as the create-handler test shows.
    explicit TfrmTeste(QObject* Owner = nullptr, QString layout = {}) : TForm(Owner, std::move(layout)) {}
    // Being a MEMBER property, this field receives the component named btnOk at any depth of
    // nesting. A component of another class under that name is an error, as in the
    // field_of_other_class case.
    TBitBtn* btnOk = nullptr;
    QStringList calls;
    // What FormClose hands back through its reference argument. The close test switches it between
    // caNone, caHide and caFree to check each outcome.
    TCloseAction closeAction = caHide;
    // When set, FormCreate throws after recording its call, which lets tests see whether the
    // exception reaches the caller or the installed exception handler.
    bool createThrows = false;
    // Counts calls to paintEvent, so the ShowAndPaintNow test can check that painting happened
    // before the call returned.
    int paints = 0;

public slots:
    // Its (QObject*) signature matches TNotifyEvent, so it can be bound to OnCreate. It records
    // the sender's name, for example "FormCreate:frmX".
    void FormCreate(QObject* Sender)
    {
        calls << QStringLiteral("FormCreate:") + Sender->objectName();
        if (createThrows)
            throw Exception(QStringLiteral("create failed"));
    }
    void FormShow(QObject*) { calls << QStringLiteral("FormShow"); }
    // Its extra TCloseAction& parameter is what OnClose needs. Binding FormCreate to OnClose fails
    // because the signatures differ (the handler_of_wrong_kind case).
    void FormClose(QObject*, TCloseAction& Action)
    {
        calls << QStringLiteral("FormClose");
        Action = closeAction;
    }
    // Bound to both btnOk's OnClick and the panel's OnResize in kFormLayout. The sender's name in
    // the record tells the two calls apart.
    void btnOkClick(QObject* Sender) { calls << QStringLiteral("btnOkClick:") + Sender->objectName(); }

protected:
    // Only counts paints and never draws, which is enough to check that painting took place.
    void paintEvent(QPaintEvent*) override { ++paints; }
};

namespace {

// Loads text into a new form and runs its create handler, as the application does.
std::unique_ptr<TfrmTeste> formFrom(const QString& text)
{
    auto form = std::make_unique<TfrmTeste>();
    // The name given here starts every error message, as in "test.form, line N: ...". The errors
    // that are tested use "bad.form" the same way.
    StoredLayout::loadLayout(form.get(), text, QStringLiteral("test.form"));
    // The unique_ptr deletes the form, along with the components it owns, when the test ends.
    return form;
}

// A full form with one nested panel, which in turn holds a button. It is used for reading, for the
// round trip, for the damage test and for the show and close tests. The Caption line mixes quoted
// runs, '' for a quote and #n character codes.
const QString kFormLayout = QString::fromUtf8(R"(object frmTeste: TfrmTeste
  Left = 10
  Top = 20
  BorderIcons = []
  BorderStyle = bsSizeToolWin
  Caption = 'Vers'#227'o '' '#1
  ClientHeight = 260
  ClientWidth = 554
  Color = clWindow
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = [fsBold, fsItalic]
  OldCreateOrder = False
  Position = poDesktopCenter
  OnClose = FormClose
  OnCreate = FormCreate
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object pnl: TTestPanel
    Left = 0
    Top = 0
    Width = 554
    Height = 260
    Align = alClient
    Caption = 'painel'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clRed
    Font.Height = -33
    Font.Name = 'Tahoma'
    Font.Style = []
    ParentFont = False
    Ratio = 1.25
    Data = {
      00FF7F
      80}
    TabOrder = 0
    OnResize = btnOkClick
    object btnOk: TBitBtn
      Left = 224
      Top = 209
      Width = 90
      Height = 44
      Hint = 'Confirma'
      Caption = '&Ok'
      DoubleBuffered = True
      Layout = blGlyphTop
      Margin = 2
      ModalResult = 1
      ParentDoubleBuffered = False
      ShowHint = True
      Spacing = -6
      TabOrder = 1
      OnClick = btnOkClick
    end
  end
end
)");

} // namespace

TEST(StoredLayoutRead, AppliesFormSettingsComponentsAndHandlers)
{
    auto form = formFrom(kFormLayout);
    EXPECT_EQ(form->objectName(), "frmTeste");
    // Traced from the layout: 'Vers' + #227 + 'o ' + '' + ' ' + #1 gives "Versão", a space, a
    // quote, a space and the character 1, all joined with no separators.
    EXPECT_EQ(form->Caption(), QString::fromUtf8("Versão ' \x01"));
    EXPECT_EQ(form->ClientWidth(), 554);
    EXPECT_EQ(form->ClientHeight(), 260);
    EXPECT_EQ(form->BorderStyle(), bsSizeToolWin);
    EXPECT_EQ(form->BorderIcons(), TBorderIcons());
    EXPECT_EQ(form->Position(), poDesktopCenter);
    EXPECT_EQ(form->Color(), clWindow);
    EXPECT_EQ(form->Font()->Name(), "Tahoma");
    EXPECT_EQ(form->Font()->Style(), TFontStyles(fsBold | fsItalic));
    // A negative Font.Height becomes a pixel size: -11 gives 11 here, and the panel's -33 gives
    // 33.
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_TRUE(form->font().bold());

    // component<T> looks a component up by name and checks its class. Asking for btnOk as a
    // TTestPanel throws Exception further down.
    auto* pnl = form->component<TTestPanel>(QStringLiteral("pnl"));
    EXPECT_EQ(pnl->parentWidget(), form.get());
    EXPECT_EQ(pnl->Caption(), "painel");
    EXPECT_DOUBLE_EQ(pnl->Ratio(), 1.25);
    EXPECT_EQ(pnl->Data(), QByteArray::fromHex("00FF7F80"));
    EXPECT_FALSE(pnl->ParentFont());
    // With ParentFont = False the panel keeps its own Font: pixel size 33 and a red WindowText
    // colour, unlike the form's 11 and clWindowText.
    EXPECT_EQ(pnl->font().pixelSize(), 33);
    EXPECT_EQ(pnl->palette().color(QPalette::WindowText), QColor(Qt::red));

    // The form's field of the component's name is bound, nested or not.
    ASSERT_NE(form->btnOk, nullptr);
    // The field holds the same object that lookup by name returns, even though the button sits
    // inside pnl and not directly on the form.
    EXPECT_EQ(form->btnOk, form->component<TBitBtn>(QStringLiteral("btnOk")));
    // Nesting in the text becomes nesting of widgets: the button's parent is the panel, not the
    // form.
    EXPECT_EQ(form->btnOk->parentWidget(), pnl);
    EXPECT_EQ(form->btnOk->Caption(), "&Ok");
    // Left, Top, Width and Height map to the QRect (x, y, width, height).
    EXPECT_EQ(form->btnOk->geometry(), QRect(224, 209, 90, 44));
    EXPECT_EQ(form->btnOk->Layout(), blGlyphTop);
    EXPECT_EQ(form->btnOk->Margin(), 2);
    EXPECT_EQ(form->btnOk->Spacing(), -6);
    EXPECT_EQ(form->btnOk->ModalResult(), 1);
    EXPECT_TRUE(form->btnOk->DoubleBuffered());
    EXPECT_FALSE(form->btnOk->ParentDoubleBuffered());
    // The layout's Hint shows up as the widget's Qt tool tip.
    EXPECT_EQ(form->btnOk->toolTip(), "Confirma");
    EXPECT_THROW(form->component<TTestPanel>(QStringLiteral("btnOk")), Exception);

    // Handlers are bound by name to the form, and run with their sender.
    form->btnOk->Click();
    // OnResize() returns the bound event, which can be called directly; the panel is passed as the
    // sender.
    pnl->OnResize()(pnl);
    EXPECT_EQ(form->calls, QStringList({"btnOkClick:btnOk", "btnOkClick:pnl"}));
    // Clicking a button whose ModalResult is 1 sets the form's ModalResult to 1 as well.
    EXPECT_EQ(form->ModalResult(), 1);
}

// Two panels set the same properties in opposite orders. The panel's state after loading depends
// on which assignment came last, not on the set of properties used.
TEST(StoredLayoutRead, AppliesPropertiesInTheOrderTheyStand)
{
    // The last assignment wins: ParentFont True after a Font part takes the parent's again.
    auto form = formFrom(QStringLiteral("object f: TfrmTeste\n"
                                        "  object pnl: TTestPanel\n"
                                        "    Font.Height = -20\n"
                                        "    ParentFont = True\n"
                                        "  end\n"
                                        "  object pnl2: TTestPanel\n"
                                        "    ParentFont = True\n"
                                        "    Font.Height = -20\n"
                                        "  end\n"
                                        "end\n"));
    // ParentFont = True after Font.Height takes the parent's font again. Written the other way
    // round, the Font part turns ParentFont off and sets the pixel size to 20.
    EXPECT_TRUE(form->component<TTestPanel>(QStringLiteral("pnl"))->ParentFont());
    EXPECT_FALSE(form->component<TTestPanel>(QStringLiteral("pnl2"))->ParentFont());
    EXPECT_EQ(form->component<TTestPanel>(QStringLiteral("pnl2"))->font().pixelSize(), 20);
}

TEST(StoredLayoutRead, StringsRunTogetherAcrossLinesAndCharacterCodes)
{
    // Traced: 'a', CR, LF, 'b', the code #$263A given in hex, then a '+' that continues the text
    // onto the next line, 'c', a quote, 'd', and the two UTF-16 halves #55357#56832. Together they
    // make a single emoji.
    auto form = formFrom(QStringLiteral("object f: TfrmTeste\n"
                                        "  Caption = 'a'#13#10'b'#$263A +\n"
                                        "    'c''d' + #55357#56832\n"
                                        "end\n"));
    EXPECT_EQ(form->Caption(), QString::fromUtf8("a\r\nb\u263Ac'd\U0001F600"));
}

TEST(StoredLayoutRead, NamesOfPropertiesKeywordsAndValuesIgnoreCase)
{
    // Keywords, property names, enum values and set elements all match regardless of case. Only
    // the component and class names keep the case they are written in.
    auto form = formFrom(QStringLiteral("OBJECT f: TfrmTeste\n"
                                        "  caption = 'x'\n"
                                        "  BORDERSTYLE = BSDIALOG\n"
                                        "  OldCreateOrder = true\n"
                                        "  BorderIcons = [BISYSTEMMENU]\n"
                                        "END\n"));
    EXPECT_EQ(form->Caption(), "x");
    EXPECT_EQ(form->BorderStyle(), bsDialog);
    EXPECT_TRUE(form->OldCreateOrder());
    EXPECT_EQ(form->BorderIcons(), TBorderIcons(biSystemMenu));
}

// name becomes the test's suffix, line is the line the error must report, and message is a part
// the error's text must contain.
struct MalformedCase {
    const char* name;
    const char* text;
    int line;
    const char* message; // a part of the error's message
};

class StoredLayoutMalformed : public ::testing::TestWithParam<MalformedCase> {};

// Every case must throw ELayoutError. Returning normally fails the test, and so does any other
// exception type, because only ELayoutError is caught.
TEST_P(StoredLayoutMalformed, ThrowsAnErrorNamingTheLine)
{
    const MalformedCase& c = GetParam();
    TfrmTeste form;
    try {
        StoredLayout::loadLayout(&form, QString::fromUtf8(c.text), QStringLiteral("bad.form"));
        FAIL() << "no error for " << c.name;
    } catch (const ELayoutError& e) {
        EXPECT_EQ(e.Line, c.line) << e.Message.toStdString();
        // The message starts with the layout's name and the line number in a fixed form, so a user
        // can find the place in the file.
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("bad.form, line %1: ").arg(c.line))) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.message))) << e.Message.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredLayoutMalformed,
    ::testing::Values(
        MalformedCase{"empty", "", 1, "\"object\" expected, found the end of the layout"},
        MalformedCase{"unknown_class", "object f: TfrmTeste\n  Caption = 'x'\n  object a: TNoSuchClass\n  end\nend\n", 3,
                      "class TNoSuchClass is not known"},
        MalformedCase{"unknown_property", "object f: TfrmTeste\n  object b: TBitBtn\n    Left = 1\n    Colour = 3\n  end\nend\n",
                      4, "TBitBtn has no property Colour"},
        MalformedCase{"qt_property_is_not_stored", "object f: TfrmTeste\n  objectName = 'x'\nend\n", 2,
                      "has no property objectName"},
        MalformedCase{"unknown_part", "object f: TfrmTeste\n  Font.Colour = clRed\nend\n", 2, "TFont has no property Colour"},
        MalformedCase{"part_of_a_plain_value", "object f: TfrmTeste\n  Caption.Name = 'x'\nend\n", 2,
                      "Caption has no parts such as Name"},
        MalformedCase{"whole_font", "object f: TfrmTeste\n  Font = 'x'\nend\n", 2, "Font is set through its parts"},
        MalformedCase{"text_for_integer", "object f: TfrmTeste\n\n  ClientWidth = 'abc'\nend\n", 3, "an integer expected"},
        MalformedCase{"integer_out_of_range", "object f: TfrmTeste\n  ClientWidth = 99999999999\nend\n", 2, "out of range"},
        MalformedCase{"bad_enum", "object f: TfrmTeste\n  BorderStyle = bsRound\nend\n", 2,
                      "bsRound is not a value of TFormBorderStyle"},
        MalformedCase{"bad_set_element", "object f: TfrmTeste\n  BorderIcons = [biSystemMenu, biClose]\nend\n", 2,
                      "biClose is not an element of TBorderIcons"},
        MalformedCase{"set_without_bracket", "object f: TfrmTeste\n  BorderIcons = [biSystemMenu\nend\n", 3, "\",\" expected"},
        MalformedCase{"enum_for_set", "object f: TfrmTeste\n  BorderIcons = biSystemMenu\nend\n", 2, "a set [...]"},
        MalformedCase{"bad_boolean", "object f: TfrmTeste\n  OldCreateOrder = Yes\nend\n", 2, "True or False expected"},
        MalformedCase{"missing_handler", "object f: TfrmTeste\n  OnCreate = FormCreate\n  OnShow = FormShown\nend\n", 3,
                      "TfrmTeste has no handler FormShown(QObject*)"},
        MalformedCase{"handler_of_wrong_kind", "object f: TfrmTeste\n  OnClose = FormCreate\nend\n", 2,
                      "no handler FormCreate(QObject*,TCloseAction&)"},
        MalformedCase{"unterminated_text", "object f: TfrmTeste\n  Caption = 'abc\nend\n", 2, "no closing quote"},
        MalformedCase{"missing_value", "object f: TfrmTeste\n  Caption =\nend\n", 2, "Caption has no value"},
        MalformedCase{"missing_equals", "object f: TfrmTeste\n  Caption 'x'\nend\n", 2, "\"=\" expected after Caption"},
        MalformedCase{"missing_inner_end", "object f: TfrmTeste\n  Caption = 'x'\n  object b: TBitBtn\n    Left = 1\nend\n", 1,
                      "f has no end"},
        MalformedCase{"missing_end", "object f: TfrmTeste\n  object b: TBitBtn\n    Left = 1\n  end\n", 1, "f has no end"},
        MalformedCase{"garbage", "object f: TfrmTeste\n  Caption = 'x'\n  @@@\nend\n", 3, "unexpected character '@'"},
        MalformedCase{"control_character", "object f: TfrmTeste\n  Caption = 'x'\x01\nend\n", 2, "unexpected character #1"},
        MalformedCase{"text_after_end", "object f: TfrmTeste\nend\nobject g: TfrmTeste\nend\n", 3, "text after the final end"},
        MalformedCase{"number_glued_to_letters", "object f: TfrmTeste\n  ClientWidth = 12px\nend\n", 2, "is not a number"},
        MalformedCase{"odd_hex", "object f: TfrmTeste\n  object p: TTestPanel\n    Data = {\n      ABC}\n  end\nend\n", 3,
                      "odd number of hex digits"},
        MalformedCase{"bad_hex", "object f: TfrmTeste\n  object p: TTestPanel\n    Data = {\n      AB\n      XY}\n  end\nend\n", 5,
                      "'X' in binary data"},
        MalformedCase{"unclosed_binary", "object f: TfrmTeste\n  object p: TTestPanel\n    Data = {AB\n", 3, "no closing }"},
        MalformedCase{"image_that_is_no_bitmap", "object f: TfrmTeste\n  object b: TBitBtn\n    Glyph = {00112233}\n  end\nend\n", 3,
                      "not a bitmap"},
        MalformedCase{"read_only", "object f: TfrmTeste\n  object b: TBitBtn\n    Kind = bkOK\n  end\nend\n", 3,
                      "Kind of TBitBtn is read-only"},
        MalformedCase{"duplicate_name", "object f: TfrmTeste\n  object b: TBitBtn\n  end\n  object B: TBitBtn\n  end\nend\n", 4,
                      "a component named B already exists"},
        MalformedCase{"wrong_root_class", "object f: TfrmBackup\nend\n", 1, "the layout is for TfrmBackup, not for TfrmTeste"},
        MalformedCase{"field_of_other_class", "object f: TfrmTeste\n  object btnOk: TTestPanel\n  end\nend\n", 2,
                      "btnOk of TfrmTeste is a TBitBtn, not a TTestPanel"},
        MalformedCase{"setter_refuses", "object f: TfrmTeste\n  object p: TTestPanel\n    Caption = 'boom'\n  end\nend\n", 3,
                      "p.Caption: no boom here"},
        MalformedCase{"dotted_component_name", "object f: TfrmTeste\n  object a.b: TBitBtn\n  end\nend\n", 2,
                      "a component name expected"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// Only ELayoutError may come out of loading. Anything else escapes the lambda and fails the test,
// so this checks the reader's error handling against input it was never shown.
TEST(StoredLayoutRead, NeverCrashesOnDamagedText)
{
    // Every cut and a scatter of changed characters either loads or throws ELayoutError.
    const QString text = kFormLayout;
    // A fresh form for each attempt, so that components from an earlier failed load cannot cause a
    // duplicate-name error.
    auto attempt = [](const QString& damaged) {
        TfrmTeste form;
        try {
            StoredLayout::loadLayout(&form, damaged);
        } catch (const ELayoutError& e) {
            EXPECT_GE(e.Line, 1);
        }
    };
    // Prefixes in steps of 7, starting with the empty text, so each cut ends at a different point
    // inside a token, string or block.
    for (int cut = 0; cut < text.size(); cut += 7)
        attempt(text.left(cut));
    // A fixed seed gives the same 300 damaged texts on every run, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    const QString noise = QStringLiteral("=:[](){}'#$+-.,0123456789 \nabcXYZend object");
    for (int round = 0; round < 300; ++round) {
        QString damaged = text;
        // Three positions per round are overwritten with layout punctuation, digits, letters or
        // keywords. The same position may be picked twice.
        for (int n = 0; n < 3; ++n)
            damaged[random.bounded(damaged.size())] = noise[random.bounded(noise.size())];
        attempt(damaged);
    }
}

TEST(StoredLayoutRead, RunawayNestingIsAnError)
{
    QString text = QStringLiteral("object f: TfrmTeste\n");
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("object p%1: TTestPanel\n").arg(i);
    TfrmTeste form;
    try {
        StoredLayout::loadLayout(&form, text);
        FAIL() << "no error";
    } catch (const ELayoutError& e) {
        EXPECT_EQ(e.Line, 65);
        // What holds the reason without the "name, line N:" prefix that Message carries.
        EXPECT_TRUE(e.What.contains(QStringLiteral("nest deeper than 64"))) << e.Message.toStdString();
    }
}

// Only properties that are stored and differ from their defaults are written, plus the lines the
// expected text requires even at their defaults, such as Left = 0, the Font parts and
// PixelsPerInch.
TEST(StoredLayoutWrite, WritesStoredValuesThatDifferFromTheirDefaults)
{
    TfrmTeste form;
    form.setObjectName(QStringLiteral("frmTeste"));
    // The á is written as #225 between quoted runs, so the text written stays ASCII.
    form.SetCaption(QStringLiteral("Backup Automático"));
    form.SetClientWidth(168);
    form.SetClientHeight(111);
    form.SetOnCreate(TNotifyEvent::Bind(&form, "FormCreate"));
    form.SetOnShow(TNotifyEvent::Bind(&form, "FormShow"));
    auto* btn = new TBitBtn(&form);
    btn->setObjectName(QStringLiteral("btn1"));
    btn->SetBounds(8, 9, 75, 25);
    // A component with no name is owned by the form but is left out of the layout.
    new TBitBtn(&form); // no name: not a stored component
    // The form's properties come first and its child objects last. Each level indents by two
    // spaces, and each object closes with "end".
    EXPECT_EQ(StoredLayout::writeLayout(&form).toStdString(),
              "object frmTeste: TfrmTeste\n"
              "  Left = 0\n"
              "  Top = 0\n"
              "  Caption = 'Backup Autom'#225'tico'\n"
              "  ClientHeight = 111\n"
              "  ClientWidth = 168\n"
              "  Font.Charset = DEFAULT_CHARSET\n"
              "  Font.Color = clWindowText\n"
              "  Font.Height = -11\n"
              "  Font.Name = 'Tahoma'\n"
              "  Font.Style = []\n"
              "  OldCreateOrder = False\n"
              "  OnCreate = FormCreate\n"
              "  OnShow = FormShow\n"
              "  PixelsPerInch = 96\n"
              "  TextHeight = 13\n"
              "  object btn1: TBitBtn\n"
              "    Left = 8\n"
              "    Top = 9\n"
              "    Width = 75\n"
              "    Height = 25\n"
              "  end\n"
              "end\n");
}

// A declared default is read with the same rules as a value in a layout, so "$10" counts as 16 and
// "'a' + #98" as "ab".
TEST(StoredLayoutWrite, DeclaredDefaultsAreReadAsLayoutValues)
{
    TDefaultsProbe probe;
    probe.setObjectName(QStringLiteral("probe"));
    // Every field equals its declared default, so the object is written with no properties at all.
    EXPECT_EQ(StoredLayout::writeLayout(&probe).toStdString(), "object probe: TDefaultsProbe\nend\n");
    probe.Flag = false;
    probe.Count = 10;
    probe.Text = QStringLiteral("a");
    // Changing each field away from its default makes it appear. An Anchors set with one element
    // is still written in brackets: [akTop].
    probe.Anchors = akTop;
    EXPECT_EQ(StoredLayout::writeLayout(&probe).toStdString(),
              "object probe: TDefaultsProbe\n"
              "  Flag = False\n"
              "  Count = 10\n"
              "  Text = 'a'\n"
              "  Anchors = [akTop]\n"
              "end\n");

    // A declaration that is no single value is an error naming it, not a guess.
    TBadDefault bad;
    // The bad default is only caught when writing has to compare Count against it, and it is
    // reported as an Exception.
    try {
        StoredLayout::writeLayout(&bad);
        FAIL() << "no error for a default of two values";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("the default \"1 2\" of Count of TBadDefault"))) << e.Message.toStdString();
    }
}

// Writing, loading and writing again must give the same text. The test also adds what kFormLayout
// lacks: an image, a glyph count and a caption full of characters that need quoting.
TEST(StoredLayoutWrite, FormSavedAndLoadedAgainComesBackTheSame)
{
    auto original = formFrom(kFormLayout);
    // A 12 x 6 indexed image with one green pixel on white. It is compared after conversion to
    // RGB32, so the stored pixel format does not affect the result.
    QImage glyph(12, 6, QImage::Format_Indexed8);
    glyph.setColorTable({qRgb(255, 255, 255), qRgb(0, 128, 0)});
    glyph.fill(0);
    glyph.setPixel(3, 2, 1);
    original->btnOk->SetGlyph(glyph);
    original->btnOk->SetNumGlyphs(2);
    // A quote, non-ASCII letters, &&, CR LF, a tab and an emoji: each needs '' or #n codes when
    // written.
    original->btnOk->SetCaption(QStringLiteral("Salvar 'já' && &Sair\r\n\t\U0001F600"));
    const QString written = StoredLayout::writeLayout(original.get());

    auto loaded = formFrom(written);
    // Writing the reloaded form must give back exactly the text it was loaded from.
    EXPECT_EQ(StoredLayout::writeLayout(loaded.get()), written);
    EXPECT_EQ(loaded->Caption(), original->Caption());
    EXPECT_EQ(loaded->btnOk->Caption(), original->btnOk->Caption());
    EXPECT_EQ(loaded->btnOk->Glyph().convertToFormat(QImage::Format_RGB32), glyph.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(loaded->btnOk->NumGlyphs(), 2);
    EXPECT_EQ(loaded->btnOk->parentWidget()->objectName(), "pnl");
    EXPECT_EQ(loaded->btnOk->OnClick().Name, "btnOkClick");
    EXPECT_EQ(loaded->component<TTestPanel>(QStringLiteral("pnl"))->Data(), QByteArray::fromHex("00FF7F80"));
    // Long binary data is written over several lines and read back whole.
    EXPECT_TRUE(written.contains(QStringLiteral("Glyph = {\n")));
}

TEST(Form, CreateHandlerRunsAfterTheWholeFormIsBuilt)
{
    // The constructor does not read the layout, so a path with nothing behind it raises no error
    // and calls no handler until AfterConstruction.
    auto* form = new TfrmTeste(nullptr, QStringLiteral(":/no/such.form"));
    EXPECT_TRUE(form->calls.isEmpty());
    EXPECT_THROW(form->AfterConstruction(), Exception); // a missing layout is an error
    delete form;

    form = new TfrmTeste();
    StoredLayout::loadLayout(form, QStringLiteral("object frmX: TfrmTeste\n  OnCreate = FormCreate\nend\n"));
    EXPECT_TRUE(form->calls.isEmpty()); // reading binds, creation runs it
    // Called twice on purpose: the create handler runs only once per form.
    form->AfterConstruction();
    form->AfterConstruction();
    EXPECT_EQ(form->calls, QStringList({"FormCreate:frmX"}));
    delete form;
}

// With no exception handler installed, an exception from OnCreate reaches whoever called
// AfterConstruction. With one installed, the handler receives it instead.
TEST(Form, ExceptionFromCreateHandlerGoesToTheHandlerOrToTheCaller)
{
    auto make = [] {
        auto form = std::make_unique<TfrmTeste>();
        form->createThrows = true;
        StoredLayout::loadLayout(form.get(), QStringLiteral("object f: TfrmTeste\n  OnCreate = FormCreate\nend\n"));
        return form;
    };
    EXPECT_THROW(make()->AfterConstruction(), Exception);

    QStringList reported;
    // Resetting to nullptr afterwards keeps later tests on the default behaviour of passing
    // exceptions to the caller.
    Vcl::SetExceptionHandler([&](const Exception& e) { reported << e.Message; });
    EXPECT_NO_THROW(make()->AfterConstruction());
    Vcl::SetExceptionHandler(nullptr);
    EXPECT_EQ(reported, QStringList({"create failed"}));
}

TEST(Form, CloseRunsTheCloseHandlerAndFollowsItsAction)
{
    auto form = formFrom(kFormLayout);
    form->Show();
    ASSERT_TRUE(form->isVisible());
    // caNone cancels the close, so the form stays visible even though FormClose was called.
    form->closeAction = caNone;
    form->Close();
    EXPECT_TRUE(form->isVisible());
    form->closeAction = caHide;
    form->Close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->calls, QStringList({"FormShow", "FormClose", "FormClose"}));

    // The main form's close asks the application to end.
    int terminated = 0;
    // The hooks make Close treat this form as the application's main form. TerminateHook counts
    // the request to end instead of ending anything. Both hooks are reset so that later tests are
    // not affected.
    TForm::MainFormHook = [&] { return form.get(); };
    TForm::TerminateHook = [&] { ++terminated; };
    form->Show();
    form->Close();
    TForm::MainFormHook = nullptr;
    TForm::TerminateHook = nullptr;
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(form->isVisible());

    // caFree releases the form once control is back in the event loop.
    QPointer<TfrmTeste> freed = formFrom(kFormLayout).release();
    freed->closeAction = caFree;
    freed->Close();
    ASSERT_FALSE(freed.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(freed.isNull());
}

// A form constructed with an owner is deleted when the owner is.
TEST(Form, OwnerDestroysItsForms)
{
    auto* owner = new QObject;
    QPointer<TfrmTeste> form = new TfrmTeste(owner);
    delete owner;
    EXPECT_TRUE(form.isNull());
}

TEST(Form, ShowAndPaintNowPaintsBeforeReturning)
{
    auto form = formFrom(kFormLayout);
    form->ShowAndPaintNow();
    // After the call returns, the window must already be exposed and painted at least once, and
    // the show handler must have run exactly once.
    EXPECT_TRUE(form->windowHandle() && form->windowHandle()->isExposed());
    EXPECT_GE(form->paints, 1);
    EXPECT_EQ(form->calls.count(QStringLiteral("FormShow")), 1);
}

// Going back from minimised sends a show event from the window system, but FormShow must still
// have run only once.
TEST(Form, RestoringFromMinimisedIsNoNewShow)
{
    auto form = formFrom(kFormLayout);
    form->Show();
    form->showMinimized();
    QCoreApplication::processEvents();
    form->showNormal(); // Qt sends the form a show event of the window system's here
    QCoreApplication::processEvents();
    EXPECT_EQ(form->calls.count(QStringLiteral("FormShow")), 1);
}

TEST(Form, BorderSettingsGiveTheWindowFlags)
{
    TfrmTeste form;
    form.SetBorderIcons({});
    form.SetBorderStyle(bsSizeToolWin);
    // bsSizeToolWin gives a tool window. An empty BorderIcons set keeps the title but adds neither
    // a system menu nor any buttons.
    EXPECT_EQ(form.windowFlags(), Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    form.SetBorderStyle(bsSizeable);
    form.SetBorderIcons(TBorderIcons(biSystemMenu | biMinimize | biMaximize));
    // With bsSizeable the form is a normal window. biSystemMenu adds both the system menu and the
    // close button; biMinimize and biMaximize add one button each.
    EXPECT_EQ(form.windowFlags(), Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                      | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                                      | Qt::WindowMaximizeButtonHint);
}

TEST(Form, DesktopCentreOnFirstShowWithTheCornerKeptOnTheDesktop)
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    auto form = formFrom(kFormLayout);
    form->Show();
    // A tolerance of 1 allows for rounding when centring sizes that are odd.
    EXPECT_LE(std::abs(form->frameGeometry().center().x() - desktop.center().x()), 1);
    EXPECT_LE(std::abs(form->frameGeometry().center().y() - desktop.center().y()), 1);

    auto huge = formFrom(kFormLayout);
    huge->SetClientWidth(desktop.width() + 300);
    huge->SetClientHeight(desktop.height() + 300);
    huge->Show();
    // A form larger than the desktop would be centred off screen, so its frame's top left corner
    // is kept at the desktop's corner instead.
    EXPECT_EQ(huge->frameGeometry().topLeft(), desktop.topLeft());
}

// Worked example: at 300 x 200, top takes (0, 0, 300, 30) and client the rest, (0, 30, 300, 170).
// Growing by 100 x 50 moves corner, anchored right and bottom, from (200, 100) to (300, 150). It
// stretches wide, anchored left and right, from 280 to 380, and leaves fixed, which has no
// Anchors, at (10, 10).
TEST(Form, AlignedAndAnchoredControlsFollowTheirParent)
{
    auto form = formFrom(QStringLiteral("object f: TfrmTeste\n"
                                        "  ClientWidth = 300\n"
                                        "  ClientHeight = 200\n"
                                        "  object top: TTestPanel\n"
                                        "    Height = 30\n"
                                        "    Align = alTop\n"
                                        "  end\n"
                                        "  object client: TTestPanel\n"
                                        "    Align = alClient\n"
                                        "    object fixed: TBitBtn\n"
                                        "      Left = 10\n"
                                        "      Top = 10\n"
                                        "    end\n"
                                        "    object corner: TBitBtn\n"
                                        "      Left = 200\n"
                                        "      Top = 100\n"
                                        "      Anchors = [akRight, akBottom]\n"
                                        "    end\n"
                                        "    object wide: TBitBtn\n"
                                        "      Left = 10\n"
                                        "      Width = 280\n"
                                        "      Anchors = [akLeft, akTop, akRight]\n"
                                        "    end\n"
                                        "  end\n"
                                        "end\n"));
    auto* client = form->component<TTestPanel>(QStringLiteral("client"));
    EXPECT_EQ(form->component<TTestPanel>(QStringLiteral("top"))->geometry(), QRect(0, 0, 300, 30));
    EXPECT_EQ(client->geometry(), QRect(0, 30, 300, 170));

    form->SetClientWidth(400);
    form->SetClientHeight(250);
    EXPECT_EQ(client->geometry(), QRect(0, 30, 400, 220));
    EXPECT_EQ(form->component<TBitBtn>(QStringLiteral("fixed"))->pos(), QPoint(10, 10));
    EXPECT_EQ(form->component<TBitBtn>(QStringLiteral("corner"))->pos(), QPoint(300, 150));
    EXPECT_EQ(form->component<TBitBtn>(QStringLiteral("wide"))->width(), 380);
    // The same layout must follow a resize that arrives as a Qt resize event, not only a call to
    // SetClientWidth: width 500 gives client 500 wide and moves corner to x 400.
    form->show(); // and through resize events, as a user's resizing comes
    form->resize(500, 250);
    QCoreApplication::processEvents();
    EXPECT_EQ(client->geometry(), QRect(0, 30, 500, 220));
    EXPECT_EQ(form->component<TBitBtn>(QStringLiteral("corner"))->pos(), QPoint(400, 150));
}

TEST(Form, TabOrderFromTheLayoutOrdersTheFocusChain)
{
    // Siblings are ordered by TabOrder within each parent, and a container's children follow the
    // container itself. That gives p first, then its b and c, then d and a.
    auto form = formFrom(QStringLiteral("object f: TfrmTeste\n"
                                        "  object a: TBitBtn\n    TabOrder = 2\n  end\n"
                                        "  object p: TTestPanel\n    TabOrder = 0\n"
                                        "    object c: TBitBtn\n      TabOrder = 1\n    end\n"
                                        "    object b: TBitBtn\n      TabOrder = 0\n    end\n"
                                        "  end\n"
                                        "  object d: TBitBtn\n    TabOrder = 1\n  end\n"
                                        "end\n"));
    QStringList chain;
    for (QWidget* w = form->nextInFocusChain(); w != form.get(); w = w->nextInFocusChain())
        chain << w->objectName();
    EXPECT_EQ(chain, QStringList({"p", "b", "c", "d", "a"}));
    // The panel is in the chain but takes no focus, so tabbing goes through it to its buttons.
    EXPECT_EQ(form->component<TTestPanel>(QStringLiteral("p"))->focusPolicy(), Qt::NoFocus);
}

#include "layout_test.moc"
