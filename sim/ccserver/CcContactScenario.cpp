// Scenario lines and actions of the contact model (README.md, "Contact model").
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcFeedbackOffers.h"

#include "sim/ccserver/CcChat.h"
#include "sim/ccserver/CcInstantMessages.h"
#include "sim/ccserver/CcMailScenario.h"
#include "sim/ccserver/CcSpell.h"

#include "sim/ccserver/CcServer.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace ccsim {

namespace {

// The model a scenario installed on a server, found again by the server's address and serial (a
// server made later at the same address is another server, whatever the table still holds).
template <class T>
struct TInstalled {
    std::uint64_t Serial = 0;
    std::weak_ptr<T> Object;
};
std::mutex ModelsLock;
std::map<const TCcServer*, TInstalled<TCcContactModel>> Models;
std::map<const TCcServer*, TInstalled<TCcChat>> Chats;

template <class T>
std::shared_ptr<T> Installed(const std::map<const TCcServer*, TInstalled<T>>& Table, const TCcServer& Server)
{
    std::lock_guard lock(ModelsLock);
    const auto it = Table.find(&Server);
    return it == Table.end() || it->second.Serial != Server.Serial() ? nullptr : it->second.Object.lock();
}

std::shared_ptr<TCcChat> ChatOf(TCcServer& Server) { return Installed(Chats, Server); }

std::shared_ptr<TCcContactModel> ModelOf(TCcServer& Server) { return Installed(Models, Server); }

// Words apart by blanks; a double-quoted stretch ("Anna Lind", customerName="Anna Lind") is part
// of one word and loses its quotes.
QStringList Words(const QString& Text)
{
    QStringList words;
    QString word;
    bool quoted = false, any = false;
    for (const QChar ch : Text) {
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (ch == QLatin1Char(' ') && !quoted) {
            if (any)
                words << word;
            word.clear();
            any = false;
        } else {
            word += ch;
            any = true;
        }
    }
    if (any)
        words << word;
    return words;
}

} // namespace


bool IsContactAction(const QString& Verb)
{
    return Verb == QLatin1String("offer") || Verb == QLatin1String("push") || Verb == QLatin1String("state")
           || Verb == QLatin1String("chat") || Verb == QLatin1String("feedback")
           || Verb == QLatin1String("feedbacktypes") || Verb == QLatin1String("grant") || IsInstantMessageAction(Verb);
}

bool ParseContactAction(TCcServer& Server, const QString& Verb, const QString& Rest, TCcAction& Action, QString& Error)
{
    if (IsInstantMessageAction(Verb))
        return ParseInstantMessageAction(Verb, Words(Rest), Action, Error);
    std::shared_ptr<TCcContactModel> model = ModelOf(Server);
    if (!model) {
        Error = QStringLiteral("\"%1\" needs \"contacts on\" first").arg(Verb);
        return false;
    }
    const QStringList w = Words(Rest);
    TCcContactModel* m = model.get();
    bool ok = true;
    if (Verb == QLatin1String("grant")) {
        // grant FUNCTION,FUNCTION...: functions every state of the model carries from now on (its
        // answers included), in a state sent at once.
        const QStringList functions = w.value(0).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (functions.isEmpty() || w.size() != 1) {
            Error = QStringLiteral("grant takes FUNCTION,FUNCTION...");
            return false;
        }
        Action = [m, functions](TCcSession&) {
            m->SetExtraFunctions(functions);
            m->SendState();
        };
        return true;
    }
    if (Verb == QLatin1String("feedbacktypes")) {
        // feedbacktypes ID CODE,CODE... [minutes=N]: the feedback data every state carries from now
        // until a "feedback" (the model keeps one set, whatever contact ID names).
        w.value(0).toInt(&ok);
        const QStringList types = w.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        std::optional<int> minutes;
        if (w.size() == 3 && w[2].startsWith(QLatin1String("minutes=")))
            minutes = w[2].mid(8).toInt(&ok);
        if (!ok || types.isEmpty() || w.size() > 3 || (w.size() == 3 && !minutes)) {
            Error = QStringLiteral("feedbacktypes takes a contact id, a comma list of codes and optionally minutes=N");
            return false;
        }
        Action = [m, types, minutes](TCcSession&) {
            m->SetFeedbackTypes(types, minutes);
            m->SendState();
        };
        return true;
    }
    if (Verb == QLatin1String("offer")) {
        const int id = w.value(1).toInt(&ok);
        const QString kind = w.value(0);
        const bool autoAnswer = w.value(2) == QLatin1String("autoanswer");
        // The further words are contact data, KEY=VALUE each; currentContactsType= and
        // distribution= are the contact's type and distribution instead.
        QList<QPair<QString, QString>> data;
        QString type, offerType, distribution = QStringLiteral("push");
        for (int i = autoAnswer ? 3 : 2; ok && i < w.size(); ++i) {
            const qsizetype eq = w[i].indexOf(QLatin1Char('='));
            ok = (kind == QLatin1String("call") || kind == QLatin1String("chat") || kind == QLatin1String("mail"))
                 && eq > 0;
            if (ok && w[i].left(eq) == QLatin1String("currentContactsType"))
                type = w[i].mid(eq + 1);
            else if (ok && w[i].left(eq) == QLatin1String("distribution"))
                distribution = w[i].mid(eq + 1);
            else if (ok && w[i].left(eq) == QLatin1String("type"))
                offerType = w[i].mid(eq + 1);
            else if (ok)
                data.append({w[i].left(eq), w[i].mid(eq + 1)});
        }
        ok = ok && w.size() >= 2 && (offerType.isEmpty() || ApplyOfferType(offerType, type, data));
        if (ok && kind == QLatin1String("call"))
            Action = [m, id, autoAnswer, data, type, distribution](TCcSession&) {
                TCcOffer o;
                o.ContactId = id;
                o.StartAutoAnswer = autoAnswer;
                o.Data = data;
                o.Distribution = distribution;
                if (!type.isEmpty())
                    o.Type = type;
                m->OfferCall(o);
            };
        else if (ok && kind == QLatin1String("mail"))
            Action = [m, id, autoAnswer, data, distribution, &Server](TCcSession&) {
                TCcOffer o;
                o.ContactId = id;
                o.StartAutoAnswer = autoAnswer;
                o.Data = data;
                // A scenario's mail: the message's data and its line's, unless given here.
                for (const auto& kv : ScenarioMailOfferData(Server, id))
                    if (std::none_of(data.begin(), data.end(), [&](const auto& D) { return D.first == kv.first; }))
                        o.Data.append(kv);
                o.Distribution = distribution;
                m->OfferMail(o);
            };
        else if (ok && kind == QLatin1String("chat"))
            Action = [m, id, autoAnswer, data](TCcSession&) {
                TCcOffer o;
                o.ContactId = id;
                o.StartAutoAnswer = autoAnswer;
                o.Data = data;
                m->OfferChat(o);
            };
        else
            Error = QStringLiteral("offer takes call, mail or chat, a contact id, optionally autoanswer and "
                                   "KEY=VALUE contact data");
        return Error.isEmpty();
    }
    if (Verb == QLatin1String("chat")) {
        // chat write ID TEXT... | chat typing ID on|off | chat system ID TEXT... | chat leave ID
        std::shared_ptr<TCcChat> chat = ChatOf(Server);
        const QString what = w.value(0);
        const int id = w.value(1).toInt(&ok);
        const QString text = QStringList(w.mid(2)).join(QLatin1Char(' '));
        TCcChat* c = chat.get();
        if (!c || !ok) {
            ok = false;
        } else if (what == QLatin1String("write") && w.size() >= 3) {
            Action = [c, id, text](TCcSession&) { c->ChatWrite(id, {text}); };
        } else if (what == QLatin1String("typing") && w.size() == 3
                   && (w[2] == QLatin1String("on") || w[2] == QLatin1String("off"))) {
            const bool on = w[2] == QLatin1String("on");
            Action = [c, id, on](TCcSession&) { c->ChatTyping(id, on); };
        } else if (what == QLatin1String("system") && w.size() >= 3) {
            Action = [c, id, text](TCcSession&) { c->ChatSystem(id, text); };
        } else if (what == QLatin1String("leave") && w.size() == 2) {
            Action = [c, id](TCcSession&) { c->ChatLeave(id); };
        } else {
            ok = false;
        }
        if (!ok)
            Error = QStringLiteral("chat takes write ID TEXT, typing ID on|off, system ID TEXT or leave ID");
        return ok;
    }
    if (Verb == QLatin1String("feedback")) {
        // feedback TYPE,TYPE [MINUTES]: the outcomes offered for the contact (and the function
        // "feedback" granted) from now on, in a state sent at once.
        const QStringList types = w.value(0).split(QLatin1Char(','), Qt::SkipEmptyParts);
        std::optional<int> minutes;
        if (w.size() == 2)
            minutes = w[1].toInt(&ok);
        if (types.isEmpty() || w.size() > 2 || !ok) {
            Error = QStringLiteral("feedback takes TYPE,TYPE... and optionally the re-establish minutes");
            return false;
        }
        Action = [m, types, minutes](TCcSession&) {
            m->SetFeedbackTypes(types, minutes);
            m->SetExtraFunctions({QStringLiteral("feedback")});
            m->SendState();
        };
        return true;
    }
    if (Verb == QLatin1String("push")) {
        const int id = w.value(0).toInt(&ok);
        if (!ok || w.size() < 3) {
            Error = QStringLiteral("push takes a contact id, a key and a value");
            return false;
        }
        const QString key = w[1];
        const QString value = QStringList(w.mid(2)).join(QLatin1Char(' '));
        Action = [m, id, key, value](TCcSession&) { m->PushContactDataKeyChanged(id, key, value); };
        return true;
    }
    Action = [m](TCcSession&) { m->SendState(); };
    return true;
}

bool ParseContactLine(TCcServer& Server, const QString& Key, const QString& Rest, QString& Error)
{
    const QStringList w = Words(Rest);
    if (Key == QLatin1String("contacts")) {
        if (w != QStringList{QStringLiteral("on")}) {
            Error = QStringLiteral("contacts takes on");
            return false;
        }
        if (ModelOf(Server))
            return true;
        auto model = std::make_shared<TCcContactModel>(Server);
        // The chat service answers the chat requests on the same contacts.
        auto chat = std::shared_ptr<TCcChat>(new TCcChat(Server, *model), [model](TCcChat* C) { delete C; });
        {
            std::lock_guard lock(ModelsLock);
            Models[&Server] = {Server.Serial(), model};
            Chats[&Server] = {Server.Serial(), chat};
        }
        // Held by the server from now on.
        Server.On(QStringLiteral("connect"), [model, chat](TCcSession&) {});
        return true;
    }
    // spelling on: the spelling service (Hunspell's dictionaries) answers the spelling requests.
    if (Key == QLatin1String("spelling")) {
        if (w != QStringList{QStringLiteral("on")}) {
            Error = QStringLiteral("spelling takes on");
            return false;
        }
        auto spell = std::make_shared<TCcSpell>(Server);
        // Held by the server from now on.
        Server.On(QStringLiteral("connect"), [spell](TCcSession&) {});
        return true;
    }
    // script IDENTIFIER refuse REASON [COUNT] | script IDENTIFIER silence [COUNT]
    std::shared_ptr<TCcContactModel> model = ModelOf(Server);
    bool ok = model && w.size() >= 2;
    const QString kind = w.value(1);
    int count = -1;
    if (ok && kind == QLatin1String("refuse") && (w.size() == 3 || w.size() == 4)) {
        if (w.size() == 4)
            count = w[3].toInt(&ok);
        if (ok)
            model->Script(w[0], TCcAnswerKind::Refuse, w[2], count);
    } else if (ok && kind == QLatin1String("silence") && (w.size() == 2 || w.size() == 3)) {
        if (w.size() == 3)
            count = w[2].toInt(&ok);
        if (ok)
            model->Script(w[0], TCcAnswerKind::Silence, QString(), count);
    } else
        ok = false;
    if (!ok)
        Error = model ? QStringLiteral("script takes an identifier, then refuse REASON or silence, and optionally a count")
                      : QStringLiteral("script needs \"contacts on\" first");
    return ok;
}

std::shared_ptr<TCcContactModel> ScenarioContactModel(TCcServer& Server) { return ModelOf(Server); }

} // namespace ccsim
