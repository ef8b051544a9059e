/*
 * Cuts a byte stream into brace-framed messages, parses a message's text into a header and a data
 * list, and writes such a message back as text. GetNextMsg does the framing and keeps an
 * unfinished message in the caller's Buffer, so the same Buffer must come back with every read.
 * ParseMessage reads the header itself and hands the rest to TReader, a recursive descent over
 * nested lists; both use Classify to decide what a plain item is. Bad syntax gives a null result,
 * while a buffer that does not begin with '{' raises an exception.
 */
#include "agent/link/protocol/ParserU.h"

#include "QxCommon/LogMaskU.h"
#include "QxCommon/LogU.h"

#include <QHash>

#include <cstring>

namespace {

// Deeper nesting than any message of the protocol has; beyond it a text is refused rather
// than recursed into.
constexpr int MaxNesting = 64;

// Key-value lists longer than this find repeated names through a hash while they are read, so
// a hostile list of many keys costs linear time.
constexpr int HashedKeysFrom = 16;

// Bad is text that fits no plain form, and Empty is no text at all. The data reader refuses a
// message for a Bad item; for an Empty one it depends on the list: value lists skip it, the others
// refuse it. The header turns both into a gap.
enum class TPlainKind { Empty, Identifier, Literal, Number, Bad };

struct TPlain {
    TPlainKind Kind = TPlainKind::Empty;
    QString Text; // a literal's value, unescaped
};

// Drops every '"' that is not escaped and turns each backslash pair into its second character.
QString UnescapeLiteral(QStringView T)
{
    // Most literals hold neither escapes nor inner quotes: their value is the inner text.
    const QStringView inner = T.mid(1, T.size() - 2);
    if (!inner.contains(QLatin1Char('\\')) && !inner.contains(QLatin1Char('"')))
        return inner.toString();
    QString v;
    v.reserve(T.size());
    qsizetype from = 0;
    // Copies runs between dropped characters. For "a\"b" with its outer quotes, the opening quote
    // sets from to 1, the backslash at 2 copies a and sets from to 3, the escaped quote is stepped
    // over, and the closing quote at 5 copies "b, giving a"b.
    for (qsizetype i = 0; i < T.size(); ++i) {
        const char16_t u = T[i].unicode();
        if (u == u'\\') {
            v += T.mid(from, i - from);
            from = i + 1;
            ++i; // the escaped character stays
        } else if (u == u'"') {
            v += T.mid(from, i - from);
            from = i + 1;
        }
    }
    // Something is left only when the last quote is itself escaped; that quote then belongs to the
    // value.
    if (from < T.size())
        v += T.mid(from);
    return v;
}

TPlain Classify(QStringView T)
{
    TPlain r;
    if (T.isEmpty())
        return r;
    // The size check keeps a single quote character, which is both front and back, from passing as
    // a literal. Literals are tested first, so quoted digits stay text and do not become a number.
    if (T.size() >= 2 && T.front() == QLatin1Char('"') && T.back() == QLatin1Char('"')) {
        r.Kind = TPlainKind::Literal;
        r.Text = UnescapeLiteral(T);
    } else if (IsVevodavevIdentifier(T)) {
        r.Kind = TPlainKind::Identifier;
        r.Text = T.toString();
    } else if (IsVevodavevNumber(T)) {
        r.Kind = TPlainKind::Number;
        r.Text = T.toString();
    } else {
        r.Kind = TPlainKind::Bad;
    }
    return r;
}

bool IsHeaderKind(QStringView Kind)
{
    return Kind == QLatin1StringView("reply") || Kind == QLatin1StringView("request") ||
           Kind == QLatin1StringView("event");
}

} // namespace

// Reads the data part of one message. Positions index the message text; every Read* starts
// just after a list's opening character and, when it succeeds, ends just after its closing one.
class TParser::TReader {
public:
    TReader(const QChar* S, qsizetype N) : s(S), n(N) {}

    // Returns null when the data is neither an anonymous list, [...], nor a named one, name=[...].
    // The outermost list counts as nesting level 1.
    std::unique_ptr<TMetaList> ReadData(qsizetype p)
    {
        // Empty items before the command's list are skipped like anywhere else.
        while (p < n && (s[p] == QLatin1Char(' ') || s[p] == QLatin1Char('~')))
            ++p;
        if (p >= n)
            return nullptr;
        if (s[p] == QLatin1Char('[')) {
            auto data = std::make_unique<TMetaList>();
            ++p;
            if (!ReadMetaItems(*data, p, 1))
                return nullptr;
            return data;
        }
        // The first structural character must be the '=' after the name; anything else means there
        // is no command list here.
        const qsizetype q = FindStructural(p);
        if (q < 0 || s[q] != QLatin1Char('='))
            return nullptr;
        // What follows the command's list at the top level is not part of the protocol.
        return ReadNamed(p, q, 1);
    }

private:
    static bool IsStructural(char16_t u)
    {
        switch (u) {
        case u'"':
        case u'(':
        case u')':
        case u'<':
        case u'=':
        case u'>':
        case u'[':
        case u']':
        case u'~':
            return true;
        default:
            return false;
        }
    }

    // Needs no care for literals: the opening quote is itself structural, so the search stops
    // before entering one.
    qsizetype FindStructural(qsizetype p) const
    {
        for (; p < n; ++p) {
            if (IsStructural(s[p].unicode()))
                return p;
        }
        return -1;
    }

    // Index after the literal opening at p, or -1 when it never closes.
    qsizetype SkipLiteral(qsizetype p) const
    {
        for (qsizetype q = p + 1; q < n; ++q) {
            const char16_t u = s[q].unicode();
            // The character after a backslash is passed over, so an escaped quote does not close
            // the literal.
            if (u == u'\\')
                ++q;
            else if (u == u'"')
                return q + 1;
        }
        return -1;
    }

    // First index in [p, End), outside literals, holding A or B; -1 when none.
    qsizetype FindOutside(qsizetype p, qsizetype End, char16_t A, char16_t B) const
    {
        while (p < End) {
            const char16_t u = s[p].unicode();
            if (u == u'"') {
                p = SkipLiteral(p);
                // A literal that never closes, or closes beyond End, leaves nothing outside
                // literals to find in the range.
                if (p < 0 || p > End)
                    return -1;
                continue;
            }
            if (u == A || u == B)
                return p;
            ++p;
        }
        return -1;
    }

    // The text of [a, b) without the spaces (and, in key-value lists, the '(' characters) that
    // stand outside literals. Holder keeps the text when something had to be dropped.
    QStringView Clean(qsizetype a, qsizetype b, bool DropParen, QString& Holder) const
    {
        bool inLiteral = false;
        bool dirty = false;
        // First pass: only looks for something to drop. Usually there is nothing, and the result
        // is then a view of the message itself without a copy. Otherwise it is a view of Holder,
        // valid only until Holder is next changed.
        for (qsizetype i = a; i < b && !dirty; ++i) {
            const char16_t u = s[i].unicode();
            if (inLiteral) {
                if (u == u'\\')
                    ++i;
                else if (u == u'"')
                    inLiteral = false;
            } else if (u == u'"') {
                inLiteral = true;
            } else if (u == u' ' || (DropParen && u == u'(')) {
                dirty = true;
            }
        }
        if (!dirty)
            return QStringView(s + a, b - a);
        Holder.clear();
        Holder.reserve(b - a);
        inLiteral = false;
        for (qsizetype i = a; i < b; ++i) {
            const QChar c = s[i];
            const char16_t u = c.unicode();
            if (inLiteral) {
                Holder += c;
                // The escaped character is copied along with its backslash, so an escaped quote is
                // not taken for the literal's end. Unescaping is left to Classify.
                if (u == u'\\' && i + 1 < b)
                    Holder += s[++i];
                else if (u == u'"')
                    inLiteral = false;
            } else if (u == u'"') {
                inLiteral = true;
                Holder += c;
            } else if (u != u' ' && !(DropParen && u == u'(')) {
                Holder += c;
            }
        }
        return Holder;
    }

    // Reads items up to the list's ']', calling itself for nested lists. On failure List and p may
    // be half advanced; callers give up the whole message then. An empty list and a trailing
    // separator are accepted, but the text ending before ']' is a failure.
    bool ReadMetaItems(TMetaList& List, qsizetype& p, int Depth)
    {
        // 64 levels are read and the 65th is refused, which bounds the stack that a message can
        // use.
        if (Depth > MaxNesting)
            return false;
        bool expectItem = true;
        int index = 0;
        for (;;) {
            while (p < n && s[p] == QLatin1Char(' '))
                ++p;
            if (p >= n)
                return false;
            const char16_t c = s[p].unicode();
            if (c == u']') {
                ++p;
                return true;
            }
            // A separator takes no index, so repeated ones leave no gap: [a~~b] puts a at 0 and b
            // at 1. The header counts differently and keeps such a gap.
            if (c == u'~') {
                ++p;
                expectItem = true;
                continue;
            }
            // Two items without a separator between them.
            if (!expectItem)
                return false;
            expectItem = false;
            switch (c) {
            case u'[': {
                auto sub = std::make_unique<TMetaList>();
                ++p;
                if (!ReadMetaItems(*sub, p, Depth + 1))
                    return false;
                List.SetAsMetaList(index++, std::move(sub));
                break;
            }
            case u'(': {
                auto sub = std::make_unique<TKeyValueList>();
                ++p;
                if (!ReadKeyValueList(*sub, p))
                    return false;
                List.SetAsKeyValueList(index++, std::move(sub));
                break;
            }
            case u'<': {
                auto sub = std::make_unique<TValueList>();
                ++p;
                if (!ReadValueList(*sub, p))
                    return false;
                List.SetAsValueList(index++, std::move(sub));
                break;
            }
            case u')':
            case u'>':
                return false;
            default: {
                // An item that opens with a quote is plain without looking further. For any other
                // item the next structural character decides: '=' makes it a named list, and a
                // leading '=' one with an empty name.
                const qsizetype q = c == u'"' ? p : FindStructural(p);
                if (q < 0)
                    return false;
                const char16_t at = s[q].unicode();
                if (at == u'=') {
                    auto sub = ReadNamed(p, q, Depth + 1);
                    if (!sub)
                        return false;
                    List.SetAsMetaList(index++, std::move(sub));
                    break;
                }
                // An opening bracket or a stray closing one right after unquoted text, as in
                // a(b=1), is refused.
                if (at != u'"' && at != u'~' && at != u']')
                    return false;
                // Searches outside literals, so "a~b" in quotes stays one item.
                const qsizetype t = FindOutside(p, n, u'~', u']');
                if (t < 0)
                    return false;
                QString holder;
                TPlain item = Classify(Clean(p, t, false, holder));
                if (item.Kind == TPlainKind::Bad || item.Kind == TPlainKind::Empty)
                    return false;
                TParser::PutPlain(List, index++, std::move(item.Text), item.Kind == TPlainKind::Literal);
                // Left on the '~' or ']' itself, so the next turn of the loop handles it as
                // separator or end.
                p = t;
                break;
            }
            }
        }
    }

    // Reads name=[...], where p is the start of the name and q the index of its '='. Only spaces
    // may stand between '=' and '['. The depth is the new list's own, so callers inside a list
    // pass theirs plus one.
    std::unique_ptr<TMetaList> ReadNamed(qsizetype& p, qsizetype q, int Depth)
    {
        QString holder;
        const QStringView name = Clean(p, q, false, holder);
        // An empty name is an anonymous list.
        if (!name.isEmpty() && !IsVevodavevIdentifier(name))
            return nullptr;
        p = q + 1;
        while (p < n && s[p] == QLatin1Char(' '))
            ++p;
        if (p >= n || s[p] != QLatin1Char('['))
            return nullptr;
        ++p;
        auto list = std::make_unique<TMetaList>(name.toString());
        if (!ReadMetaItems(*list, p, Depth))
            return nullptr;
        return list;
    }

    bool ReadKeyValueList(TKeyValueList& List, qsizetype& p)
    {
        // The end is found first, outside literals. Every literal before it is therefore whole,
        // and a later search up to end that gives -1 just means there is no further separator.
        const qsizetype end = FindOutside(p, n, u')', u')');
        if (end < 0)
            return false;
        QHash<QString, int> names;
        QString holder;
        qsizetype a = p;
        // Runs with a equal to end too, for an empty last entry; the last entry sets a to end + 1,
        // which ends the loop.
        while (a <= end) {
            qsizetype b = FindOutside(a, end, u'~', u'~');
            if (b < 0)
                b = end;
            // entry and name may point into holder, which the next turn overwrites, so whatever is
            // kept is copied out with toString.
            const QStringView entry = Clean(a, b, true, holder);
            a = b + 1;
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            // Entries without a name are skipped; a named entry must hold a plain value.
            if (eq < 0)
                continue;
            const QStringView name = entry.left(eq);
            if (!IsVevodavevIdentifier(name))
                continue;
            TPlain value = Classify(entry.mid(eq + 1));
            if (value.Kind == TPlainKind::Bad || value.Kind == TPlainKind::Empty)
                return false;
            const bool literal = value.Kind == TPlainKind::Literal;
            if (List.Count() < HashedKeysFrom) {
                TParser::PutParsed(List, name.toString(), std::move(value.Text), literal);
                continue;
            }
            // Filled once, when the list has reached 16 entries, with each name's index. Names are
            // lower-cased, so Name and name share an entry.
            if (names.isEmpty()) {
                for (int i = 0; i < List.Count(); ++i)
                    names.insert(List.GetName(i).toLower(), i);
            }
            const QString key = name.toString().toLower();
            const auto found = names.constFind(key);
            if (found != names.constEnd()) {
                // A repeated name replaces the value at its first place, so the last value wins
                // and the order stays.
                TParser::PutPlain(List, found.value(), std::move(value.Text), literal);
            } else {
                // Count is read before the entry is added, so it is the new entry's index: the
                // 17th goes in at 16.
                names.insert(key, List.Count());
                TParser::PutParsed(List, name.toString(), std::move(value.Text), literal);
            }
        }
        p = end + 1;
        return true;
    }

    // Reads plain items up to the first '>' outside literals. Empty items are skipped without
    // using an index, so <a~~b> gives a at 0 and b at 1, while one bad item refuses the message.
    bool ReadValueList(TValueList& List, qsizetype& p)
    {
        const qsizetype end = FindOutside(p, n, u'>', u'>');
        if (end < 0)
            return false;
        QString holder;
        int index = 0;
        qsizetype a = p;
        while (a <= end) {
            qsizetype b = FindOutside(a, end, u'~', u'~');
            if (b < 0)
                b = end;
            QStringView text = Clean(a, b, false, holder);
            a = b + 1;
            // Value lists do not nest: an opening '<' at the start of an item is ignored.
            if (text.startsWith(QLatin1Char('<')))
                text = text.mid(1);
            TPlain item = Classify(text);
            if (item.Kind == TPlainKind::Empty)
                continue;
            if (item.Kind == TPlainKind::Bad)
                return false;
            TParser::PutPlain(List, index++, std::move(item.Text), item.Kind == TPlainKind::Literal);
        }
        p = end + 1;
        return true;
    }

    const QChar* s;
    qsizetype n;
};

void TParser::PutPlain(TItemList& List, int Index, QString Text, bool Literal)
{
    List.PutPlain(Index, std::move(Text), Literal);
}

void TParser::PutParsed(TKeyValueList& List, QString Name, QString Text, bool Literal)
{
    List.PutParsed(std::move(Name), std::move(Text), Literal);
}

// Writes {header~data}. A missing part is left empty but the separator stays, so a message with
// neither becomes {~}.
QString TParser::MakeSendMessage(const TVevodavevMsg& ParsedMSG) const
{
    QString s;
    s.reserve(256);
    s += QLatin1Char('{');
    if (ParsedMSG.Header())
        ParsedMSG.Header()->AppendAPIText(s);
    s += QLatin1Char('~');
    if (ParsedMSG.Data())
        ParsedMSG.Data()->AppendAPIText(s);
    s += QLatin1Char('}');
    return s;
}

// Looks for the closing brace from Index on and leaves Index on it, or on the size when there is
// none. A brace right after a backslash does not count: in {a\}b} the one at 3 is passed over and
// the one at 5 ends the message. Quotes are not tracked, so a brace inside a literal must be
// escaped as well.
bool TParser::IsValidMsg(const QByteArray& Command, qsizetype& Index) const
{
    const char* data = Command.constData();
    const qsizetype size = Command.size();
    qsizetype i = Index;
    while (i < size) {
        const void* hit = std::memchr(data + i, '}', static_cast<size_t>(size - i));
        if (!hit)
            break;
        i = static_cast<const char*>(hit) - data;
        if (i == 0 || data[i - 1] != '\\') {
            Index = i;
            return true;
        }
        ++i;
    }
    Index = size;
    return false;
}

QString TParser::MalformedText(const QByteArray& Buffer)
{
    // The start of the buffer is enough to tell what arrived; the rest may be anything, of any
    // size, and secrets in it stay out of the text.
    QString text = QStringLiteral("Malformed message: ")
                   + MaskSensitive(QString::fromUtf8(Buffer.left(MalformedQuoteBytes)));
    if (Buffer.size() > MalformedQuoteBytes)
        text += QStringLiteral("... (%1 bytes)").arg(Buffer.size());
    return text;
}

// Moves Command into Buffer and cuts off the first whole message. On success the rest goes back to
// Command and Buffer is empty, so the caller repeats the call until it gives false. With {a}{b the
// first call yields {a}, the second leaves {b in Buffer, and a later read of } completes it. After
// the exception Buffer still holds the refused bytes, so the next call with it raises again.
bool TParser::GetNextMsg(QString& Msg, QByteArray& Command, QByteArray& Buffer) const
{
    // The bytes already in Buffer were searched by earlier calls without finding an end, so the
    // search resumes behind them. A backslash that ended the previous read still counts, because
    // IsValidMsg looks back into the whole buffer.
    const qsizetype searched = Buffer.size();
    Buffer.append(Command);
    Command.clear();
    Msg.clear();
    if (Buffer.isEmpty() || (Buffer.size() == 1 && Buffer.at(0) == '{'))
        return false;
    if (Buffer.at(0) != '{')
        throw EQxException(ClassName(), QStringLiteral("GetNextMsg"), MalformedText(Buffer));
    qsizetype end = searched;
    if (!IsValidMsg(Buffer, end)) {
        Log(TLogType::Debug, ClassName(), QStringLiteral("GetNextMsg"), QStringLiteral("IncompleteMsg"));
        return false;
    }
    // The cut falls right after an ASCII brace and so never splits a UTF-8 character.
    Msg = QString::fromUtf8(Buffer.constData(), end + 1);
    Command = Buffer.mid(end + 1);
    Buffer.clear();
    return true;
}

std::unique_ptr<TVevodavevMsg> TParser::ParseMessage(const QString& Msg) const
{
    const QChar* s = Msg.constData();
    const qsizetype n = Msg.size();

    // The header runs from the first '[' to the first "]~" after it; the data follows.
    const qsizetype hb = Msg.indexOf(QLatin1Char('['));
    if (hb < 0)
        return nullptr;
    const qsizetype he = Msg.indexOf(QLatin1StringView("]~"), hb);
    // At least one character of data must stand before the message's last one. {[event~a]~} is
    // refused: he is 9, n is 12, and 11 is not below 11.
    if (he < 0 || he + 2 >= n - 1)
        return nullptr;

    auto header = std::make_unique<THeader>();
    const QStringView h(s + hb, he + 1 - hb);
    const qsizetype t1 = h.indexOf(QLatin1Char('~'));
    if (t1 < 0)
        return nullptr;
    QString kind = h.left(t1).toString();
    // Removes the list's opening bracket, and any further '[' in the kind with it.
    kind.remove(QLatin1Char('['));
    if (!IsHeaderKind(kind))
        return nullptr;
    PutPlain(*header, 0, kind, false);

    qsizetype pos = t1 + 1;
    // h ends with the header's ']', so a search started inside it finds a stop.
    auto nextStop = [&](qsizetype from) {
        for (qsizetype i = from; i < h.size(); ++i) {
            if (h[i] == QLatin1Char(']') || h[i] == QLatin1Char('~'))
                return i;
        }
        return qsizetype(-1);
    };
    qsizetype stop = nextStop(pos);
    if (stop < 0)
        return nullptr;
    const QStringView status = h.mid(pos, stop - pos);
    if (!IsVevodavevIdentifier(status))
        return nullptr;
    PutPlain(*header, 1, status.toString(), false);
    // Further items: a plain item each; anything else keeps its place as a gap.
    int index = 2;
    // Ends at the first ']'. Each '~' takes an index, even before an empty item: in [reply~ok~~x]
    // index 2 is a gap and x gets 3.
    while (h[stop] == QLatin1Char('~')) {
        pos = stop + 1;
        stop = nextStop(pos);
        if (stop < 0)
            return nullptr;
        TPlain item = Classify(h.mid(pos, stop - pos));
        if (item.Kind == TPlainKind::Bad)
            item = TPlain();
        PutPlain(*header, index++, std::move(item.Text), item.Kind == TPlainKind::Literal);
    }

    // The reader sees the whole text, closing brace included, but stops at the end of the
    // command's list.
    TReader reader(s, n);
    auto data = reader.ReadData(he + 2);
    if (!data)
        return nullptr;
    return std::make_unique<TVevodavevMsg>(std::move(data), std::move(header));
}
