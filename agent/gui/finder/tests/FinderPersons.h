/*
 * PersonOf makes one person the caller owns, ReplyOf moves such persons into an owning list, and
 * TRowList keeps them in a vector behind the TFinderRows interface. Ownership passes by
 * unique_ptr, so a pointer that was handed on is empty afterwards.
 */
#pragma once
// Persons for the finder's tests, built from search-result wire text as the finder receives them,
// and a plain row list standing in for the result grid.
#include "agent/gui/finder/FinderMergeU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/model/PersonU.h"

#include <memory>
#include <stdexcept>
#include <vector>

// Attributes is pasted right after the record id, so it must be empty or start with "~":
// ~sn="Berg" gives (recordId="p1"~sn="Berg").
inline std::unique_ptr<TPerson> PersonOf(const char* Source, const char* Attributes,
                                         const char* RecordId = "p1")
{
    RegisterAgentMessages();
    const QString text =
        QStringLiteral(
            R"({[event~ok~"F"]~searchResult=[(unLock=false~searchId=1~resultComplete=true~lastPart=true~source=%1~resultCode=0)~(recordId="%2"%3)]})")
            .arg(QString::fromLatin1(Source), QString::fromLatin1(RecordId), QString::fromUtf8(Attributes));
    auto parsed = TParser().ParseMessage(text);
    if (!parsed)
        throw std::runtime_error("fixture does not parse");
    auto msg = TGUIProtocol::APIToOwnerMsg(*parsed, nullptr);
    auto list = static_cast<MSearchResult*>(msg.get())->ExtractPersons();
    // The list must give up ownership first, or both it and the returned unique_ptr would delete
    // the person.
    list->SetOwnsObjects(false);
    return std::unique_ptr<TPerson>(static_cast<TPerson*>(list->Objects(0)));
}

// A reply list of persons (owned).
inline std::unique_ptr<TQxObjectList> ReplyOf(std::vector<std::unique_ptr<TPerson>> Persons)
{
    auto l = std::make_unique<TQxObjectList>();
    l->SetOwnsObjects(true);
    for (auto& p : Persons)
        l->Add(p.release());
    return l;
}

class TRowList : public TFinderRows
{
public:
    int RowCount() const override { return int(Rows.size()); }
    // Row must lie from 0 to RowCount() - 1, as the index is unchecked. The row list still owns
    // the person, so ReplaceRow on that row ends the pointer's life.
    TPerson* RowPerson(int Row) const override { return Rows[size_t(Row)].get(); }
    void ReplaceRow(int Row, std::unique_ptr<TPerson> P) override { Rows[size_t(Row)] = std::move(P); }
    void AddRow(std::unique_ptr<TPerson> P) override { Rows.push_back(std::move(P)); }
    std::vector<std::unique_ptr<TPerson>> Rows;
};
