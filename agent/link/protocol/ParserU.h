#pragma once
// The codec of the server connections: writes a message model as protocol text, cuts whole
// messages out of the received bytes, and parses the text of one message back into the model.
//
// A message is "{" header "~" data "}" in UTF-8, messages following each other with nothing in
// between. Because literals escape every brace, the first "}" not preceded by a backslash ends a
// message. Parsing is all or nothing: a text that breaks the grammar gives no message at all.

#include "agent/link/protocol/VevodavevAPIU.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TParser : public TObject {
public:
    QString ClassName() const override { return QStringLiteral("TParser"); }

    // "{" + header text + "~" + data text + "}"; the caller encodes it as UTF-8.
    QString MakeSendMessage(const TVevodavevMsg& ParsedMSG) const;

    // Appends Command (the bytes just received) to Buffer and looks for one whole message.
    // Found: Msg is its text, Command the bytes that followed it, Buffer empty, result true; the
    // caller calls again with that Command until the result is false. Not found: Buffer keeps
    // everything so far. A Buffer that does not start with "{" raises EQxException
    // "Malformed message: " + the start of the buffer's text (MalformedQuoteBytes at most,
    // masked), and is kept as it is.
    bool GetNextMsg(QString& Msg, QByteArray& Command, QByteArray& Buffer) const;

    static constexpr qsizetype MalformedQuoteBytes = 64;
    static QString MalformedText(const QByteArray& Buffer);

    // From Index on, looks for the first "}" whose preceding byte is not "\"; when found, Index
    // is left on it.
    bool IsValidMsg(const QByteArray& Command, qsizetype& Index) const;

    // The model of one whole message, or nullptr when the text does not follow the grammar.
    std::unique_ptr<TVevodavevMsg> ParseMessage(const QString& Msg) const;

private:
    class TReader;
    // What the parser stores has been checked against the grammar already, so it fills the
    // lists through their unchecked paths.
    static void PutPlain(TItemList& List, int Index, QString Text, bool Literal);
    static void PutParsed(TKeyValueList& List, QString Name, QString Text, bool Literal);
};
