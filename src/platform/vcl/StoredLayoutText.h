#pragma once
// The text of a stored layout (StoredLayout.h shows it): its tokens, the values they
// make, and values spelled as a layout writes them. For the reader and the writer.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace StoredLayout::detail {

// A fault found in a layout; the reader turns it into ELayoutError with the source's
// name, the writer into Exception.
struct Fault {
    int line;
    QString what;
};

[[noreturn]] void fail(int line, const QString& what);

// A name or piece of text as a fault shows it: in double quotes.
QString q(const QString& text);

struct Token {
    enum Kind { End, Ident, Integer, Float, String, Binary, Symbol } kind = End;
    int line = 0;
    QString text; // identifier, string value, or the symbol
    qlonglong integer = 0;
    double real = 0;
    QByteArray bytes;
};

// Cuts layout text into tokens, counting lines.
class Lexer {
public:
    explicit Lexer(QString text) : fText(std::move(text)) {}
    Token next();

private:
    bool atEnd() const { return fPos >= fText.size(); }
    QChar peek(int ahead = 0) const { return fPos + ahead < fText.size() ? fText[fPos + ahead] : QChar(); }
    void skipBlanks();
    Token& ident(Token& t);
    Token& number(Token& t);
    Token& string(Token& t);
    Token& binary(Token& t);

    QString fText;
    int fPos = 0;
    int fLine = 1;
};

struct Value {
    enum Kind { Integer, Float, String, Ident, Set, Binary } kind = Integer;
    int line = 0;
    qlonglong integer = 0;
    double real = 0;
    QString text;
    QStringList items;
    QByteArray bytes;

    QString describe() const;
};

// Tokens with one of lookahead, and the values they make: what layouts are read with.
class TokenReader {
public:
    explicit TokenReader(QString text) : fLexer(std::move(text)) { advance(); }

    const Token& token() const { return fToken; }
    void advance() { fToken = fLexer.next(); }

    bool isKeyword(const char* word) const;
    bool isSymbol(char16_t c) const;
    // An identifier without dots (a name, a class, a set's element), or a fault naming what.
    QString expectIdent(const QString& what);
    void expectSymbol(char16_t c);

    // Integer, number, identifier, text (pieces joined by +), set [a, b] or binary {hex}.
    Value readValue();

    // The token as a fault names what was found.
    static QString shown(const Token& t);

private:
    Lexer fLexer;
    Token fToken;
};

// Text that holds one value and nothing else, such as a declared default.
Value parseValue(const QString& text);

// Text as a layout writes it: 'quoted' runs, #nnn for characters outside printable ASCII.
QString quoted(const QString& text);
// Bytes as {hex}, over lines of 64 digits indented below indent.
QString binaryText(const QByteArray& bytes, const QString& indent);

} // namespace StoredLayout::detail
