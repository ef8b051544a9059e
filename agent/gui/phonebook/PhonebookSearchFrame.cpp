/*
 * Builds a search filter from nine collapsible criteria, runs it against the chosen address book
 * and keeps the entries found. The criteria come from one helper and are read back in a fixed
 * order, which fixes the order of the filter's parts. A click on Search drops the old result
 * first, then checks the book and the filter, so every early return leaves no result. Problems are
 * told in an information dialog rather than thrown on. Apart from that, the panel watches the
 * application's focus to make its button the default one only while the user works inside it.
 */
#include "agent/gui/phonebook/PhonebookSearchFrame.h"

#include "agent/gui/phonebook/PhonebookAdminRulesU.h"
#include "agent/gui/phonebook/PhonebookSearchCriteriaFrame.h"
#include "agent/model/QxPhonebookEntryU.h"
#include "agent/model/QxPhonebookRootFolderU.h"
#include "agent/model/QxPhonebookSearchEntriesU.h"
#include "gui/dialogs/InformationForm.h"

#include "QxCommon/SystemU.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

void Inform(const QString& Text) { ShowInformation(QString(), Text); }

} // namespace

TPhonebookSearchFrm::TPhonebookSearchFrm(QWidget* Parent) : QFrame(Parent)
{
    setMinimumSize(170, 129);
    auto* top = new QHBoxLayout;
    lblIn = new QLabel(QStringLiteral("in"), this);
    lblIn->setObjectName(QStringLiteral("lblIn"));
    cbPhonebookSearch = new QComboBox(this);
    cbPhonebookSearch->setObjectName(QStringLiteral("cbPhonebookSearch"));
    cbPhonebookSearch->setEditable(true);
    // Text typed by hand must not become an item: it would carry no book pointer.
    cbPhonebookSearch->setInsertPolicy(QComboBox::NoInsert);
    cbPhonebookSearch->setAccessibleName(QStringLiteral("Address book"));
    cbPhonebookSearch->setCurrentText(QString());
    lblIn->setBuddy(cbPhonebookSearch);
    top->addWidget(lblIn);
    top->addWidget(cbPhonebookSearch, 1);

    sbSearchParams = new QScrollArea(this);
    sbSearchParams->setObjectName(QStringLiteral("sbSearchParams"));
    sbSearchParams->setWidgetResizable(true);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto make = [&](const char* Name, const QString& Caption, const char* Attribute) {
        auto* c = new TPhonebookSearchCriteriaFrm(inner);
        c->setObjectName(QLatin1String(Name));
        c->SetGuiName(Caption);
        c->SetDBName(QLatin1String(Attribute));
        column->addWidget(c);
        return c;
    };
    SearchCriteriaOrg = make("SearchCriteriaOrg", QStringLiteral("Company/Organisation"), "o");
    SearchCriteriaOrgUnit = make("SearchCriteriaOrgUnit", QStringLiteral("Department"), "ou");
    SearchCriteriaSurName = make("SearchCriteriaSurName", QStringLiteral("Surname"), "sn");
    SearchCriteriaGivenName = make("SearchCriteriaGivenName", QStringLiteral("First name"), "givenName");
    SearchCriteriaTitle = make("SearchCriteriaTitle", QStringLiteral("Title"), "title");
    SearchCriteriaPostalAddress = make("SearchCriteriaPostalAddress", QStringLiteral("Town"), "postalAddress");
    SearchCriteriaCountry = make("SearchCriteriaCountry", QStringLiteral("Country"), "c");
    SearchCriteriaPhoneNumber = make("SearchCriteriaPhoneNumber", QStringLiteral("Telephone number"), "telephoneNumber");
    SearchCriteriaNotes = make("SearchCriteriaNotes", QStringLiteral("Notes"), "notes");
    column->addStretch(1);
    sbSearchParams->setWidget(inner);

    btnSearch = new QPushButton(QStringLiteral("&Search"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setAutoDefault(false);
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnSearch);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(sbSearchParams, 1);
    layout->addLayout(bottom);
    // The signal belongs to the application, not to this frame, so it also reports moves between
    // widgets elsewhere; FocusChanged sorts those out.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) { FocusChanged(Old, Now); });
}

// ~QWidget deletes the children before ~QObject cuts the connections, so without the explicit
// disconnect the lambda could still run on a half-destroyed panel.
TPhonebookSearchFrm::~TPhonebookSearchFrm()
{
    // Children going away move the focus: nothing of this panel may answer that any more.
    disconnect(qApp, nullptr, this, nullptr);
}

std::array<TPhonebookSearchCriteriaFrm*, 9> TPhonebookSearchFrm::Criteria() const
{
    return {SearchCriteriaOrg,           SearchCriteriaOrgUnit, SearchCriteriaSurName,
            SearchCriteriaGivenName,     SearchCriteriaTitle,   SearchCriteriaPostalAddress,
            SearchCriteriaCountry,       SearchCriteriaPhoneNumber, SearchCriteriaNotes};
}

// Each criterion gives its own piece and unticked ones give an empty string, which JoinFilters
// skips: "", "a", "", "b" become "a AND b". With nothing ticked the result is empty, and
// btnSearchClick relies on that.
QString TPhonebookSearchFrm::SearchString() const
{
    QStringList filters;
    for (const TPhonebookSearchCriteriaFrm* c : Criteria())
        filters << c->GetSearchString();
    return PhonebookAdminRules::JoinFilters(filters);
}

void TPhonebookSearchFrm::AddBook(TQxPhonebookRootFolder* Book)
{
    // The item holds a bare pointer and owns nothing, so the book must live as long as its item.
    // ChosenBook casts back to exactly the type stored here.
    cbPhonebookSearch->addItem(Book->GuiName(), QVariant::fromValue(static_cast<void*>(Book)));
}

TQxPhonebookRootFolder* TPhonebookSearchFrm::ChosenBook() const
{
    const int i = cbPhonebookSearch->currentIndex();
    // In an editable box typing changes the text but not the current index. With item 0 "Company"
    // current and "Comp" typed, the index is still 0 while the texts differ, so no book counts as
    // chosen.
    if (i < 0 || cbPhonebookSearch->currentText() != cbPhonebookSearch->itemText(i))
        return nullptr;
    return static_cast<TQxPhonebookRootFolder*>(cbPhonebookSearch->itemData(i).value<void*>());
}

bool TPhonebookSearchFrm::HasSearchResults() const { return FSearchResultList && FSearchResultList->Count() > 0; }

void TPhonebookSearchFrm::btnSearchClick()
{
    // Dropped before anything can fail, so that HasSearchResults cannot report an earlier search
    // after a failed one.
    FSearchResultList.reset();
    const QString filter = SearchString();
    TQxPhonebookRootFolder* book = ChosenBook();
    if (!book) {
        Inform(QStringLiteral("No address book has been entered."));
        return;
    }
    if (filter.isEmpty()) {
        Inform(QStringLiteral("No search criteria have been entered."));
        return;
    }
    try {
        // Built in a local first: if the constructor throws, the member stays empty.
        auto found = std::make_unique<TQxPhonebookSearchEntries>(book->PhonebookId(), filter);
        FSearchResultList = std::move(found);
    } catch (const Exception& e) {
        Inform(QStringLiteral("The search was unsuccessful because: %1").arg(e.Message()));
        return;
    }
    // 201 entries mean that there are more than the 200 to be shown. The one at index 200 is the
    // 201st; ExtractByIndex takes it out of the list, which leaves its deletion to this code.
    if (FSearchResultList->Count() == 0) {
        Inform(QStringLiteral("The search gave no results."));
    } else if (FSearchResultList->Count() == 201) {
        delete FSearchResultList->ExtractByIndex(200);
        Inform(QStringLiteral("It is not possible to view all search results."));
    }
}

void TPhonebookSearchFrm::FrameEnter()
{
    btnSearch->setAutoDefault(true);
    btnSearch->setDefault(true);
}

void TPhonebookSearchFrm::FrameExit()
{
    // Both flags go, since an auto-default button in a dialog can become the default again by
    // itself.
    btnSearch->setDefault(false);
    btnSearch->setAutoDefault(false);
}

void TPhonebookSearchFrm::FocusChanged(QWidget* Old, QWidget* Now)
{
    // isAncestorOf is false for the frame itself, so only its descendants count. A move from one
    // inner widget to another has both flags true and changes nothing; only crossing the border
    // calls FrameEnter or FrameExit.
    const bool wasIn = Old && isAncestorOf(Old);
    const bool isIn = Now && isAncestorOf(Now);
    if (isIn && !wasIn)
        FrameEnter();
    else if (wasIn && !isIn)
        FrameExit();
}
