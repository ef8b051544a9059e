/*
 * Builds server messages as text, reads a scenario's words into a state, and sets up scripted
 * answers. ParseCcState fills a TCcState, whose Text writes it out; an unset optional there means
 * that its record is left out, not that a default is sent. The smaller functions each build one
 * complete message. SetReplySequence keeps its texts and position in a block shared with the
 * handler it registers, so they live on after the call.
 */
#include "sim/ccserver/CcMessages.h"

#include "sim/ccserver/CcServer.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include <memory>
#include <mutex>

namespace ccsim {

namespace {

// The common opening of the messages built here. Its outer "{" is still open, so each function has
// to end its text with "}".
const QString Head = QStringLiteral(R"({[event~ok~"F"]~)");

// A literal as the agent writes one: "{" and "}" escaped too, since a message ends at the first
// unescaped "}" (an RTF part of a mail would otherwise cut it short).
QString Lit(const QString& S)
{
    return LiteralAPIText(S);
}

const char* Bool(bool V)
{
    return V ? "true" : "false";
}

} // namespace

// Writes the records in a fixed order, each with its own leading "~", so any of them can be left
// out without leaving a stray separator.
QString TCcState::Text() const
{
    QString t = Head + QStringLiteral("agentGUIState=[(stateName=%1~unLock=%2)").arg(Lit(StateName), Bool(Unlock));
    // A set but empty list is still written, as "funList=[<>]", which differs from no funList at
    // all.
    if (Functions)
        t += QStringLiteral("~funList=[<%1>]").arg(Functions->join(QLatin1Char('~')));
    QStringList funData;
    if (StartAutoAnswer)
        funData << QStringLiteral("startAutoAnswer=%1").arg(Bool(*StartAutoAnswer));
    // Pairs each key with a pointer to its optional, so the loop skips the unset ones: with only
    // WrapupTime at 30, it adds just "wrapupTime=30".
    const std::pair<const char*, const std::optional<int>*> numbers[] = {
        {"wrapupTime", &WrapupTime},
        {"wrapupExtensions", &WrapupExtensions},
        {"extensionTime", &ExtensionTime},
        {"reestablishLaterMinutes", &ReestablishLaterMinutes}};
    for (const auto& [key, value] : numbers)
        if (*value)
            funData << QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(**value);
    if (DelayNeverArrived)
        funData << QStringLiteral("delayNeverArrived=%1").arg(Bool(*DelayNeverArrived));
    if (DialerDomain)
        funData << QStringLiteral("dialerDomain=%1").arg(Lit(*DialerDomain));
    // The feedback types come second in funData, after the key-value list, so that list is written
    // even when empty: feedback types alone give "funData=[()~[<...>]]".
    if (!funData.isEmpty() || FeedbackTypes) {
        t += QStringLiteral("~funData=[(%1)").arg(funData.join(QLatin1Char('~')));
        if (FeedbackTypes) {
            QStringList types;
            for (const QString& f : *FeedbackTypes)
                types << Lit(f);
            t += QStringLiteral("~[<%1>]").arg(types.join(QLatin1Char('~')));
        }
        t += QLatin1Char(']');
    }
    // PresenceType, StartStatusTimer and Reason are part of this record and are not written
    // without an AgentStatus.
    if (AgentStatus) {
        t += QStringLiteral("~agentStatusData=[(agentStatus=%1~startStatusTimer=%2").arg(*AgentStatus, Bool(StartStatusTimer));
        if (PresenceType)
            t += QStringLiteral("~presenceType=%1").arg(*PresenceType);
        t += QStringLiteral("~reason=%1)]").arg(Lit(Reason));
    }
    // The services' list comes first and stays as "()" when there are none. CustomWorkLevel and
    // ServiceLevels are written only together with a WorkLevel.
    if (WorkLevel) {
        QStringList services;
        for (const auto& s : ServiceLevels)
            services << s.first + QLatin1Char('=') + s.second;
        t += QStringLiteral("~workLevelData=[(%1)~(workLevel=%2~customWorkLevel=%3)]")
                 .arg(services.join(QLatin1Char('~')), *WorkLevel, Lit(CustomWorkLevel));
    }
    if (WithContactList) {
        QStringList contacts;
        for (const TCcContact& c : Contacts) {
            QStringList data;
            for (const auto& d : c.Data)
                data << d.first + QLatin1Char('=') + Lit(d.second);
            // Carries its own leading "~", so it can follow assocType directly (%7 stands right
            // after %5) and vanish when there is no paired contact.
            const QString paired =
                c.PairedContactId ? QStringLiteral("~pairedContactId=%1").arg(c.PairedContactId) : QString();
            // The id goes in first, as a number that can bring in no new marker. The other six go
            // in with one arg call, which fills all markers in a single pass, so a "%3" inside a
            // contact's data stays as it is. Chained calls would replace it.
            contacts << QStringLiteral("[(contactId=%1~udataChanged=%2~contactStatus=%3~currentContactsType=%4~assocType=%5%7)~(%6)]")
                            .arg(c.ContactId)
                            .arg(Bool(c.UdataChanged), c.Status, c.Type, c.Assoc, data.join(QLatin1Char('~')), paired);
        }
        t += QStringLiteral("~contactList=[%1]").arg(contacts.join(QLatin1Char('~')));
    }
    if (!PopEvent.isEmpty())
        t += QStringLiteral("~vistrel=[(contactId=%1~vistrelEvent=%2)]").arg(PopContactId).arg(PopEvent);
    // Closes the "[" of agentGUIState and the "{" opened by Head.
    return t + QStringLiteral("]}");
}

bool ParseCcState(const QString& Words, TCcState& State, QString& Error)
{
    const QStringList words = Words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        Error = QStringLiteral("state takes a state name");
        return false;
    }
    // Everything is read into a local state, so State keeps its old value when any word fails.
    TCcState st;
    st.StateName = words[0];
    // Returns whether the word was understood; the value itself goes to Out. "off" gives true with
    // Out false, while "maybe" gives false.
    auto onOff = [](const QString& V, bool& Out) {
        Out = V == QLatin1StringView("on") || V == QLatin1StringView("true");
        return Out || V == QLatin1StringView("off") || V == QLatin1StringView("false");
    };
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& w = words[i];
        // Only the first "=" splits, so a value may contain more of them. It cannot contain a
        // space, since the words were split there.
        const qsizetype eq = w.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? w : w.left(eq);
        const QString value = eq < 0 ? QString() : w.mid(eq + 1);
        bool ok = true;
        // "unlock" is valid only as a bare word. "unlock=on" matches no key below and is refused,
        // as is any other word without "=".
        if (eq < 0 && key == QLatin1StringView("unlock")) {
            st.Unlock = true;
        } else if (eq < 0) {
            ok = false;
        } else if (key == QLatin1StringView("functions")) {
            // "functions=" gives a list that is set but empty, so Text still writes the record.
            st.Functions = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (key == QLatin1StringView("autoanswer")) {
            bool on = false;
            ok = onOff(value, on);
            st.StartAutoAnswer = on;
        } else if (key == QLatin1StringView("wrapup")) {
            st.WrapupTime = value.toInt(&ok);
        } else if (key == QLatin1StringView("extensions")) {
            st.WrapupExtensions = value.toInt(&ok);
        } else if (key == QLatin1StringView("extensiontime")) {
            st.ExtensionTime = value.toInt(&ok);
        } else if (key == QLatin1StringView("reestablish")) {
            st.ReestablishLaterMinutes = value.toInt(&ok);
        } else if (key == QLatin1StringView("neverarrived")) {
            bool on = false;
            ok = onOff(value, on);
            st.DelayNeverArrived = on;
        } else if (key == QLatin1StringView("feedback")) {
            st.FeedbackTypes = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (key == QLatin1StringView("dialer")) {
            st.DialerDomain = value;
        } else if (key == QLatin1StringView("status")) {
            st.AgentStatus = value;
        } else if (key == QLatin1StringView("timer")) {
            ok = onOff(value, st.StartStatusTimer);
        } else if (key == QLatin1StringView("reason")) {
            st.Reason = value;
        } else if (key == QLatin1StringView("presence")) {
            st.PresenceType = value.toInt(&ok);
        } else if (key == QLatin1StringView("level")) {
            st.WorkLevel = value;
        } else if (key == QLatin1StringView("custom")) {
            st.CustomWorkLevel = value;
        } else if (key == QLatin1StringView("services")) {
            for (const QString& pair : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const qsizetype colon = pair.indexOf(QLatin1Char(':'));
                // One bad pair fails the whole word: in "callIncPush:on,x" the first pair is
                // added, then "x" has no colon and ok turns false. Later good pairs cannot turn it
                // back. The pair already added is dropped with st.
                ok = ok && colon > 0;
                if (colon > 0)
                    st.ServiceLevels.append({pair.left(colon), pair.mid(colon + 1)});
            }
        } else {
            ok = false;
        }
        if (!ok) {
            Error = QStringLiteral("state: cannot read \"%1\"").arg(w);
            return false;
        }
    }
    // Text writes these two only along with a level, so without this check they would be lost
    // silently.
    if (!st.CustomWorkLevel.isEmpty() || !st.ServiceLevels.isEmpty()) {
        if (!st.WorkLevel) {
            Error = QStringLiteral("state: custom and services need a level");
            return false;
        }
    }
    // Replaces the whole state. No word sets the contacts or the pop event, so those return to
    // their defaults and a caller has to set them after parsing.
    State = std::move(st);
    return true;
}

// Reason is written bare, not through Lit, so it must already be valid in the message format.
QString UnregisterText(const QString& Reason, bool Unlock)
{
    return Head + QStringLiteral("unregister=[(unLock=%1~reason=%2)]}").arg(Bool(Unlock), Reason);
}

// Result is written bare as well, like the reason in UnregisterText.
QString LogoutStatusText(const QString& Result, bool Unlock)
{
    return Head + QStringLiteral("logoutStatus=[(unLock=%1~result=%2)]}").arg(Bool(Unlock), Result);
}

QString OperationFailedText(const QString& Function, const QString& Reason)
{
    auto failed = std::make_unique<TMetaList>(QStringLiteral("operationFailed"));
    auto h = std::make_unique<TKeyValueList>();
    h->SetAsBool(QStringLiteral("unLock"), true);
    h->SetAsLiteral(QStringLiteral("function"), Function);
    h->SetAsLiteral(QStringLiteral("reason"), Reason);
    failed->SetAsKeyValueList(0, std::move(h));
    failed->SetAsKeyValueList(1, std::make_unique<TKeyValueList>());
    return Head + failed->APIText() + QLatin1Char('}');
}

void SetReplySequence(TCcServer& Server, const QString& Identifier, const QStringList& Texts)
{
    struct TState {
        std::mutex Lock;
        QStringList Texts;
        int Next = 0;
    };
    // Shared by all sessions of the server, so requests from two sessions move through one common
    // sequence.
    auto state = std::make_shared<TState>();
    state->Texts = Texts;
    Server.SetHandler(Identifier, [state](TCcSession& S, const TVevodavevMsg&) {
        QString text;
        {
            std::lock_guard<std::mutex> g(state->Lock);
            if (state->Texts.isEmpty())
                return;
            // Next goes on counting, and the index is held at the last text: with three texts,
            // requests get 0, 1, 2, 2 and so on. The empty check above matters here, since an
            // empty list would give index -1.
            text = state->Texts[std::min<int>(state->Next, int(state->Texts.size()) - 1)];
            ++state->Next;
        }
        // An empty text sends nothing but has used up its turn, so {"", "x"} ignores the first
        // request and answers the second. Sending happens after the lock is released.
        if (!text.isEmpty())
            S.Send(S.Server().FillPlaceholders(text));
    });
}

} // namespace ccsim
