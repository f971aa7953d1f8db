// The text of a stored layout: its tokens and values.
#include "platform/vcl/StoredLayoutText.h"

namespace StoredLayout::detail {

// Cuts layout text into tokens and values, and spells texts and bytes the way a layout writes
// them. Lexer scans the characters into Tokens, keeping a line count as it goes. TokenReader keeps
// one token of lookahead and builds Values from them, joining text pieces with + and reading sets
// in brackets. parseValue reads text that must hold a single value. Every problem is thrown as a
// Fault through fail, carrying a line number. quoted and binaryText give spellings that the lexer
// reads back to the same text and bytes.
[[noreturn]] void fail(int line, const QString& what) { throw Fault{line, what}; }

QString q(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// ---------------------------------------------------------------- tokens

namespace {

QString describe(QChar c)
{
    // Control characters and anything outside printable ASCII are shown by their code. For
    // example, a tab shows as #9 and 'é' as #233, while a printable character shows as 'x'.
    if (c.unicode() < 32 || c.unicode() > 126)
        return QStringLiteral("#%1").arg(c.unicode());
    return QStringLiteral("'%1'").arg(c);
}

bool isHex(QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); }

} // namespace

Token Lexer::next()
{
    skipBlanks();
    Token t;
    t.line = fLine;
    // At the end of the text an End token is returned, carrying the last line.
    if (atEnd())
        return t;
    const QChar c = peek();
    if (c.isLetter() || c == u'_')
        return ident(t);
    // A sign starts a number only when a digit follows it directly. A lone + is left to the
    // symbols, where it joins text pieces, and $ starts a hex number.
    if (c.isDigit() || ((c == u'-' || c == u'+') && peek(1).isDigit()) || c == u'$')
        return number(t);
    if (c == u'\'' || c == u'#')
        return string(t);
    if (c == u'{')
        return binary(t);
    // Each symbol is a single character.
    if (QStringLiteral("=:[],()<>+").contains(c)) {
        ++fPos;
        t.kind = Token::Symbol;
        t.text = c;
        return t;
    }
    fail(fLine, QStringLiteral("unexpected character %1").arg(describe(c)));
}

void Lexer::skipBlanks()
{
    while (!atEnd()) {
        const QChar c = peek();
        // Only newlines advance the line count. A byte-order mark counts as a blank wherever it
        // appears, and there is no comment syntax.
        if (c == u'\n')
            ++fLine;
        else if (!(c == u' ' || c == u'\t' || c == u'\r' || c == QChar(0xFEFF)))
            break;
        ++fPos;
    }
}

Token& Lexer::ident(Token& t)
{
    const int start = fPos;
    // Dots are taken into identifiers, so Font.Name is one token. expectIdent rejects dotted
    // tokens where a plain name is needed.
    while (!atEnd() && (peek().isLetterOrNumber() || peek() == u'_' || peek() == u'.'))
        ++fPos;
    t.kind = Token::Ident;
    t.text = fText.mid(start, fPos - start);
    return t;
}

Token& Lexer::number(Token& t)
{
    const int start = fPos;
    bool ok = false;
    // Hex follows $, as in "$FF" giving 255. A bare "$" leaves no digits, so toLongLong fails and
    // the fault "\"$\" is not a number" follows.
    if (peek() == u'$') {
        ++fPos;
        while (!atEnd() && isHex(peek()))
            ++fPos;
        t.integer = fText.mid(start + 1, fPos - start - 1).toLongLong(&ok, 16);
        t.kind = Token::Integer;
    } else {
        if (peek() == u'-' || peek() == u'+')
            ++fPos;
        while (!atEnd() && peek().isDigit())
            ++fPos;
        bool real = false;
        // A fraction needs a digit after the dot. In "12." the integer 12 is read and the dot is
        // left in place.
        if (peek() == u'.' && peek(1).isDigit()) {
            real = true;
            for (++fPos; !atEnd() && peek().isDigit();)
                ++fPos;
        }
        // An exponent needs a digit, optionally after a sign. "1e5" gives 100000, while "1e" is
        // left with the letter after it and fails below.
        if ((peek() == u'e' || peek() == u'E')
            && (peek(1).isDigit() || ((peek(1) == u'-' || peek(1) == u'+') && peek(2).isDigit()))) {
            real = true;
            fPos += 2;
            while (!atEnd() && peek().isDigit())
                ++fPos;
        }
        const QString digits = fText.mid(start, fPos - start);
        if (real) {
            t.kind = Token::Float;
            t.real = digits.toDouble(&ok);
        } else {
            t.kind = Token::Integer;
            t.integer = digits.toLongLong(&ok);
        }
    }
    if (!ok)
        fail(fLine, QStringLiteral("%1 is not a number").arg(q(fText.mid(start, fPos - start))));
    // A number may not run into a name. "12px" fails, showing one character more: "12p".
    if (!atEnd() && (peek().isLetter() || peek() == u'_'))
        fail(fLine, QStringLiteral("%1 is not a number").arg(q(fText.mid(start, fPos - start + 1))));
    return t;
}

// 'quoted', with '' for a quote, and #nnn / #$hh character codes, run together.
Token& Lexer::string(Token& t)
{
    t.kind = Token::String;
    // Pieces join only when they touch with no blanks between. For example, 'a'#13#10'b' reads as
    // a, CR, LF, b.
    while (!atEnd() && (peek() == u'\'' || peek() == u'#')) {
        if (peek() == u'\'') {
            ++fPos;
            for (;;) {
                // A quoted piece must close on its own line.
                if (atEnd() || peek() == u'\n' || peek() == u'\r')
                    fail(t.line, QStringLiteral("the text has no closing quote"));
                if (peek() == u'\'') {
                    if (peek(1) == u'\'') {
                        t.text += u'\'';
                        fPos += 2;
                        continue;
                    }
                    ++fPos;
                    break;
                }
                t.text += peek();
                ++fPos;
            }
        } else {
            ++fPos;
            const bool hex = peek() == u'$';
            if (hex)
                ++fPos;
            const int start = fPos;
            while (!atEnd() && (hex ? isHex(peek()) : peek().isDigit()))
                ++fPos;
            bool ok = false;
            const uint code = fText.mid(start, fPos - start).toUInt(&ok, hex ? 16 : 10);
            // A # with no digits fails, as does a code above 0xFFFF, so each code gives one UTF-16
            // unit.
            if (!ok || code > 0xFFFF)
                fail(fLine, QStringLiteral("bad character code in text"));
            t.text += QChar(char16_t(code));
        }
    }
    return t;
}

Token& Lexer::binary(Token& t)
{
    t.kind = Token::Binary;
    ++fPos;
    QByteArray hex;
    // Blanks and newlines may fall between the digits, and newlines still count lines. "{0A FF}"
    // gives the two bytes 0x0A and 0xFF.
    for (;;) {
        if (atEnd())
            fail(t.line, QStringLiteral("binary data has no closing }"));
        const QChar c = peek();
        ++fPos;
        if (c == u'}')
            break;
        if (c == u'\n')
            ++fLine;
        else if (isHex(c))
            hex += char(c.unicode());
        else if (!(c == u' ' || c == u'\t' || c == u'\r'))
            fail(fLine, QStringLiteral("%1 in binary data").arg(describe(c)));
    }
    // The fault for an odd number of digits points at the line of the opening brace.
    if (hex.size() % 2)
        fail(t.line, QStringLiteral("binary data has an odd number of hex digits"));
    t.bytes = QByteArray::fromHex(hex);
    return t;
}
// ---------------------------------------------------------------- values

QString Value::describe() const
{
    switch (kind) {
    case Integer: return QString::number(integer);
    case Float: return QString::number(real);
    // Text is never shown in full, only named, the same way shown() does.
    case String: return QStringLiteral("a text");
    case Ident: return text;
    case Set: return QStringLiteral("[%1]").arg(items.join(QStringLiteral(", ")));
    case Binary: return QStringLiteral("binary data");
    }
    return {};
}

bool TokenReader::isKeyword(const char* word) const
{
    // Keywords match regardless of case, so "OBJECT" and "End" are accepted.
    return fToken.kind == Token::Ident && fToken.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool TokenReader::isSymbol(char16_t c) const { return fToken.kind == Token::Symbol && fToken.text == QChar(c); }

QString TokenReader::expectIdent(const QString& what)
{
    if (fToken.kind != Token::Ident || fToken.text.contains(u'.'))
        fail(fToken.line, QStringLiteral("%1 expected, found %2").arg(what, shown(fToken)));
    QString text = fToken.text;
    advance();
    return text;
}

void TokenReader::expectSymbol(char16_t c)
{
    if (!isSymbol(c))
        fail(fToken.line, QStringLiteral("%1 expected, found %2").arg(q(QString(QChar(c))), shown(fToken)));
    advance();
}

Value TokenReader::readValue()
{
    Value v;
    // The line of the value's first token, which readProperty compares with the property's line.
    v.line = fToken.line;
    switch (fToken.kind) {
    case Token::Integer:
        v.kind = Value::Integer;
        v.integer = fToken.integer;
        advance();
        return v;
    case Token::Float:
        v.kind = Value::Float;
        v.real = fToken.real;
        advance();
        return v;
    case Token::Ident:
        v.kind = Value::Ident;
        v.text = fToken.text;
        advance();
        return v;
    case Token::Binary:
        v.kind = Value::Binary;
        v.bytes = fToken.bytes;
        advance();
        return v;
    case Token::String:
        v.kind = Value::String;
        v.text = fToken.text;
        advance();
        // Pieces may continue over lines: 'ab' + 'cd' gives "abcd". A + must be followed by more
        // text.
        while (isSymbol(u'+')) {
            advance();
            if (fToken.kind != Token::String)
                fail(fToken.line, QStringLiteral("a text expected after +, found %1").arg(shown(fToken)));
            v.text += fToken.text;
            advance();
        }
        return v;
    case Token::Symbol:
        if (isSymbol(u'[')) {
            v.kind = Value::Set;
            advance();
            // "[]" is the empty set. Elements must be plain names separated by commas, so "[a,]"
            // fails in expectIdent.
            if (isSymbol(u']')) {
                advance();
                return v;
            }
            for (;;) {
                v.items << expectIdent(QStringLiteral("an element of a set"));
                if (isSymbol(u']')) {
                    advance();
                    return v;
                }
                expectSymbol(u',');
            }
        }
        break;
    case Token::End:
        break;
    }
    // Reached for End, and for any symbol other than [.
    fail(v.line, QStringLiteral("a value expected, found %1").arg(shown(fToken)));
}

QString TokenReader::shown(const Token& t)
{
    switch (t.kind) {
    case Token::End: return QStringLiteral("the end of the layout");
    case Token::Ident:
    case Token::Symbol: return q(t.text);
    case Token::Integer: return QString::number(t.integer);
    case Token::Float: return QString::number(t.real);
    case Token::String: return QStringLiteral("a text");
    case Token::Binary: return QStringLiteral("binary data");
    }
    return {};
}
// Used for text such as a declared default, where anything after the one value is a fault.
Value parseValue(const QString& text)
{
    TokenReader tokens(text);
    Value v = tokens.readValue();
    if (tokens.token().kind != Token::End)
        fail(tokens.token().line, QStringLiteral("text after the value: %1").arg(TokenReader::shown(tokens.token())));
    return v;
}

// ---------------------------------------------------------------- spelling

QString quoted(const QString& text)
{
    // Empty text still needs a spelling of its own, a pair of quotes.
    if (text.isEmpty())
        return QStringLiteral("''");
    QString out;
    bool inQuotes = false;
    // Switches between quoted runs and #codes. "a<tab>b" becomes 'a'#9'b' and "it's" becomes
    // 'it''s'. A character beyond 0xFFFF is written as its two surrogate codes, which the lexer
    // accepts one by one.
    for (const QChar c : text) {
        const bool plain = c.unicode() >= 32 && c.unicode() <= 126;
        if (plain != inQuotes) {
            out += u'\'';
            inQuotes = plain;
        }
        if (!plain)
            out += QStringLiteral("#%1").arg(c.unicode());
        else if (c == u'\'')
            out += QStringLiteral("''");
        else
            out += c;
    }
    if (inQuotes)
        out += u'\'';
    return out;
}

QString binaryText(const QByteArray& bytes, const QString& indent)
{
    // Upper-case digits, 64 to a line (32 bytes), each line indented two spaces past indent. 40
    // bytes give one line of 64 digits and one of 16. Empty data gives "{}".
    const QByteArray hex = bytes.toHex().toUpper();
    QString out = QStringLiteral("{");
    constexpr int perLine = 64;
    for (int i = 0; i < hex.size(); i += perLine)
        out += u'\n' + indent + QStringLiteral("  ") + QString::fromLatin1(hex.mid(i, perLine));
    return out + u'}';
}

} // namespace StoredLayout::detail
