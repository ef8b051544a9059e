// The agent filter ("Agents only"): the sub-area, skill and queue boxes and the level they set,
// the login state with "Enquirable" and "Enqueueable", the hint line describing the filter, and
// the filter's part of a search.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/model/AreaU.h"
#include "agent/model/ContactU.h"
#include "agent/model/DomainU.h"

#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace
{

// Runs Handler when the watched box gets the focus.
class TFocusInWatch : public QObject
{
public:
    // The parent owns the watch, so the caller need not keep or delete it.
    TFocusInWatch(QObject* Parent, std::function<void()> Handler) : QObject(Parent), FHandler(std::move(Handler)) {}
    bool eventFilter(QObject* O, QEvent* E) override
    {
        // The event is only observed: the base filter lets it through, so the box still handles
        // its focus as usual.
        if (E->type() == QEvent::FocusIn && FHandler)
            FHandler();
        return QObject::eventFilter(O, E);
    }

private:
    std::function<void()> FHandler;
};

} // namespace

// Builds the widgets first, then fills the boxes, then connects the signals. The hint comes last
// because it reads nearly all of these widgets.
void TUniFinderFrm2::CreateAgentFilter()
{
    auto* g = new QGridLayout(dgbQxFilter);
    g->setContentsMargins(4, 2, 4, 2);
    auto box = [this](const QString& Name) {
        auto* c = new QComboBox(dgbQxFilter);
        c->setObjectName(Name);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return c;
    };
    lblSub2 = new QLabel(QStringLiteral("Subarea"), dgbQxFilter);
    cbSub2 = box(QStringLiteral("cbSub2"));
    lblSkill2 = new QLabel(QStringLiteral("Skill"), dgbQxFilter);
    cbSkill2 = box(QStringLiteral("cbSkill2"));
    lblQueue2 = new QLabel(QStringLiteral("Queue"), dgbQxFilter);
    cbQueue2 = box(QStringLiteral("cbQueue2"));
    rbAll = new QRadioButton(QStringLiteral("All"), dgbQxFilter);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    // "All" is the starting choice, which fits the two check boxes being disabled below: they
    // apply only to agents who are logged in.
    rbAll->setChecked(true);
    rbLoggedIn = new QRadioButton(QStringLiteral("Only logged in"), dgbQxFilter);
    rbLoggedIn->setObjectName(QStringLiteral("rbLoggedIn"));
    rbOnlyReady = new QRadioButton(QStringLiteral("Only ready"), dgbQxFilter);
    rbOnlyReady->setObjectName(QStringLiteral("rbOnlyReady"));
    chAndInq = new QCheckBox(QStringLiteral("Working with enquiry"), dgbQxFilter);
    chAndInq->setObjectName(QStringLiteral("chAndInq"));
    chAndInq->setToolTip(QStringLiteral("Restrict search to agents working with enquiry."));
    chAndQable = new QCheckBox(QStringLiteral("Placement in personal queue"), dgbQxFilter);
    chAndQable->setObjectName(QStringLiteral("chAndQable"));
    chAndQable->setToolTip(
        QStringLiteral("Restrict search to agents that can handle contacts in his/her personal queue."));
    chAndInq->setEnabled(false);
    chAndQable->setEnabled(false);
    lblSub2->setBuddy(cbSub2);
    lblSkill2->setBuddy(cbSkill2);
    lblQueue2->setBuddy(cbQueue2);
    cbSub2->setAccessibleName(lblSub2->text());
    cbSkill2->setAccessibleName(lblSkill2->text());
    cbQueue2->setAccessibleName(lblQueue2->text());
    lblFilterHint = new QLabel(dgbQxFilter);
    lblFilterHint->setObjectName(QStringLiteral("lblFilterHint"));
    lblFilterHint->setWordWrap(true);
    g->addWidget(lblSub2, 0, 0);
    g->addWidget(cbSub2, 1, 0);
    g->addWidget(lblSkill2, 0, 1);
    g->addWidget(cbSkill2, 1, 1);
    g->addWidget(lblQueue2, 2, 1);
    g->addWidget(cbQueue2, 3, 1);
    g->addWidget(rbAll, 0, 2);
    g->addWidget(rbLoggedIn, 1, 2);
    g->addWidget(rbOnlyReady, 2, 2);
    g->addWidget(chAndInq, 1, 3);
    g->addWidget(chAndQable, 2, 3);
    g->addWidget(lblFilterHint, 4, 0, 1, 4);
    g->setColumnStretch(1, 1);

    // The sub-areas of the agent's organisation area; the first entry is all of them.
    if (TOrgArea* area = FSession.OrgArea ? FSession.OrgArea() : nullptr) {
        // Each entry carries a plain pointer to its sub-area, which FilterSubArea casts back. The
        // entries own nothing, so the objects must live as long as the box offers them.
        TQxObjectList& subs = area->SubAreaList();
        for (int i = 0; i < subs.Count(); ++i)
            if (TQxObject* s = subs.Objects(i))
                cbSub2->addItem(s->GuiName(), QVariant::fromValue(static_cast<void*>(s)));
    }
    // Without an organisation area the box is empty and has no current entry; FilterSubArea then
    // returns null.
    cbSub2->setCurrentIndex(cbSub2->count() > 0 ? 0 : -1);
    SetComboDropDownWidth(cbSub2, 4);
    FillSkillBox();

    // The signal comes from a choice by the user, not from filling the box in code, so the refills
    // start no search. Skills and queues are refilled first, because they belong to the new
    // sub-area and the hint reads them.
    connect(cbSub2, &QComboBox::activated, this, [this] {
        FillSkillBox();
        FilterChanged();
    });
    // The database name is remembered and not the position, because the position changes when the
    // box is refilled. Choosing the blank entry stores an empty name and so clears the preference.
    connect(cbSkill2, &QComboBox::activated, this, [this] {
        FPrefSkill2 = cbSkill2->currentData().toString();
        FilterChanged();
    });
    connect(cbQueue2, &QComboBox::activated, this, [this] {
        FPrefQueue2 = cbQueue2->currentData().toString();
        FilterChanged();
    });
    // The login state is applied first because it enables or disables the check boxes, and
    // FilterParams counts them only while they are enabled.
    connect(rbAll, &QRadioButton::clicked, this, [this] {
        ApplyLoginState();
        FilterChanged();
    });
    connect(rbLoggedIn, &QRadioButton::clicked, this, [this] {
        ApplyLoginState();
        FilterChanged();
    });
    connect(rbOnlyReady, &QRadioButton::clicked, this, [this] {
        ApplyLoginState();
        FilterChanged();
    });
    connect(chAndInq, &QCheckBox::clicked, this, [this] { FilterChanged(); });
    connect(chAndQable, &QCheckBox::clicked, this, [this] { FilterChanged(); });
    // The numbers are the filter levels: 1 makes the skill count, 2 the queue, 0 neither. Entering
    // a box is enough to set its level; nothing has to be chosen.
    const std::pair<QComboBox*, int> levels[] = {{cbSub2, 0}, {cbSkill2, 1}, {cbQueue2, 2}};
    for (const auto& entry : levels) {
        const int level = entry.second;
        entry.first->installEventFilter(new TFocusInWatch(this, [this, level] { SetFilterLevel(level); }));
    }
    // The choices are tab stops only while the box holds the focus.
    SetFilterTabStops(false);
    // Now is null when no widget of the application has the focus, which also ends the tab stops.
    // The flag keeps the handler from using the filter box while the frame is being torn down.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) {
        if (!FDestroyed)
            SetFilterTabStops(Now && dgbQxFilter->isAncestorOf(Now));
    });
    // The argument skips the test for the current tab, so the hint has a text from the start
    // whichever page is shown.
    UpdateFilterHint(true);
}

void TUniFinderFrm2::SetFilterTabStops(bool On)
{
    // With ClickFocus the choices can still be reached with the mouse, but Tab passes over them.
    for (QWidget* w : std::initializer_list<QWidget*>{cbSub2, cbSkill2, cbQueue2, rbAll, rbLoggedIn, rbOnlyReady,
                                                      chAndInq, chAndQable})
        w->setFocusPolicy(On ? Qt::StrongFocus : Qt::ClickFocus);
}

TSubArea* TUniFinderFrm2::FilterSubArea() const
{
    // A box without a current entry yields an invalid value and thus a null pointer, which callers
    // must test for.
    return static_cast<TSubArea*>(cbSub2->currentData().value<void*>());
}

// Refills the skills for the chosen sub-area and then the queues, so one call brings both
// dependent boxes up to date.
void TUniFinderFrm2::FillSkillBox()
{
    cbSkill2->clear();
    if (TSubArea* sub = FilterSubArea()) {
        TQxObjectList& skills = sub->Skills();
        QList<TQxObject*> sorted;
        for (int i = 0; i < skills.Count(); ++i)
            if (TQxObject* s = skills.Objects(i))
                sorted << s;
        // The order is that of the user's locale, not of the character codes.
        std::sort(sorted.begin(), sorted.end(), [](const TQxObject* A, const TQxObject* B) {
            return QString::localeAwareCompare(A->GuiName(), B->GuiName()) < 0;
        });
        for (TQxObject* s : sorted)
            cbSkill2->addItem(s->GuiName(), s->DBName());
    }
    // The blank entry is added after sorting so that it is always at position 0, even without a
    // sub-area. Other methods rely on this and take an index above 0 as a real choice.
    cbSkill2->insertItem(0, QString(), QString());
    // A preferred skill that this sub-area lacks gives -1, and the maximum turns that into the
    // blank entry. The preference itself is kept, so the skill is selected again once a sub-area
    // that has it is chosen.
    const int pref = FPrefSkill2.isEmpty() ? -1 : cbSkill2->findData(FPrefSkill2);
    cbSkill2->setCurrentIndex(std::max(0, pref));
    SetComboDropDownWidth(cbSkill2, 4);
    FillQueueBox();
}

void TUniFinderFrm2::FillQueueBox()
{
    // The current queue must be saved before the box is cleared, or its name would be lost. The
    // blank entry is not saved, so falling back to it in one sub-area does not erase the
    // preference.
    if (cbQueue2->currentIndex() > 0)
        FPrefQueue2 = cbQueue2->currentData().toString();
    cbQueue2->clear();
    if (TSubArea* sub = FilterSubArea()) {
        TQxObjectList& domains = sub->Domains();
        QList<const TDomain*> sorted;
        // Entries that are not domains, and domains that are not static, are left out of the box.
        for (int i = 0; i < domains.Count(); ++i)
            if (const auto* d = dynamic_cast<const TDomain*>(domains.Objects(i)); d && d->DynamicType() == ddtStatic)
                sorted << d;
        // The same text serves for sorting and for display, so the list appears in order even
        // where the enquiry text replaces the name.
        auto text = [](const TDomain* D) { return D->InquiryInfoText().isEmpty() ? D->GuiName() : D->InquiryInfoText(); };
        std::sort(sorted.begin(), sorted.end(), [&](const TDomain* A, const TDomain* B) {
            return QString::localeAwareCompare(text(A), text(B)) < 0;
        });
        for (const TDomain* d : sorted)
            cbQueue2->addItem(text(d), d->DBName());
    }
    cbQueue2->insertItem(0, QString(), QString());
    const int pref = FPrefQueue2.isEmpty() ? -1 : cbQueue2->findData(FPrefQueue2);
    cbQueue2->setCurrentIndex(pref > 0 ? pref : 0);
    SetComboDropDownWidth(cbQueue2, 22);
}

// Finds the domain again by its database name, since the box stores names and not pointers. The
// result is null for the blank entry, without a sub-area, or when the name is not in the list.
const TDomain* TUniFinderFrm2::FilterQueue() const
{
    TSubArea* sub = FilterSubArea();
    const QString name = cbQueue2->currentData().toString();
    if (!sub || name.isEmpty())
        return nullptr;
    TQxObjectList& domains = sub->Domains();
    for (int i = 0; i < domains.Count(); ++i)
        if (const auto* d = dynamic_cast<const TDomain*>(domains.Objects(i)); d && d->DBName() == name)
            return d;
    return nullptr;
}

void TUniFinderFrm2::SetFilterLevel(int Level)
{
    // The comparison must come before the assignment. It keeps a return of the focus to the same
    // box from starting another search.
    const bool changed = Level != FFilterLevel;
    FFilterLevel = Level;
    PaintFilterLevel();
    UpdateButtonHints();
    if (changed) {
        // The hint reads FFilterLevel, so the new level has to be stored by now.
        UpdateFilterHint(false);
        StartSearch();
    }
}

void TUniFinderFrm2::ApplyLoginState()
{
    // The callback may be unset, which counts as no active contact. The check boxes need both a
    // contact and a login state other than "All"; when disabled they keep their check marks.
    const bool active = FSession.ActiveContact && FSession.ActiveContact();
    SetLoginStateBoxes(!rbAll->isChecked() && active);
    PaintLoginStateLines();
}

void TUniFinderFrm2::SetLoginStateBoxes(bool Enabled)
{
    chAndInq->setEnabled(Enabled);
    chAndQable->setEnabled(Enabled);
}

void TUniFinderFrm2::FilterChanged()
{
    UpdateFilterHint(false);
    StartSearch();
}

void TUniFinderFrm2::UpdateFilterHint(bool IgnoreTabIndex)
{
    // Nothing is updated while another tab page is in front, unless the caller asks to ignore
    // that.
    if (!IgnoreTabIndex && pcTabs && pcTabs->currentWidget() != tsPerson)
        return;
    // The order of the texts is tied to the sum below: one for all agents, four for logged in,
    // four for ready.
    static const char* const Texts[] = {
        "Find all agents",
        "Find logged in agents",
        "Find logged in agents working with enquiry",
        "Find logged in agents available for placement in personal queue",
        "Find logged in agents working with enquiry or available for placement in personal queue",
        "Find ready agents",
        "Find ready agents working with enquiry",
        "Find ready agents available for placement in personal queue",
        "Find ready agents working with enquiry or available for placement in personal queue",
    };
    // The check boxes add 1 and 2, "Only ready" adds 4. Ready with only the personal queue checked
    // gives 1 + 0 + 2 + 4 = 7, "Find ready agents available for placement in personal queue".
    const int a = rbAll->isChecked() ? 0
                                     : 1 + (chAndInq->isChecked() ? 1 : 0) + 2 * (chAndQable->isChecked() ? 1 : 0) +
                                           4 * (rbOnlyReady->isChecked() ? 1 : 0);
    const QString all = QStringLiteral("[All]");
    QString t = QString::fromLatin1(Texts[a]) + QStringLiteral(". ") + QStringLiteral("Subarea") +
                QStringLiteral(": ") + (cbSub2->currentIndex() > 0 ? cbSub2->currentText() : all);
    // Skill and queue are alternatives, so just the one of the current level is named, for example
    // "Find all agents. Subarea: [All], Skill: Sales". At level 0 the text ends after the
    // sub-area.
    if (FFilterLevel == 1)
        t += QStringLiteral(", ") + QStringLiteral("Skill") + QStringLiteral(": ") +
             (cbSkill2->currentIndex() > 0 ? cbSkill2->currentText() : all);
    else if (FFilterLevel == 2) {
        t += QStringLiteral(", ");
        // A domain with "pull" distribution is called a waiting list, any other a queue. Without a
        // choice the text has to name both kinds.
        if (const TDomain* q = FilterQueue())
            t += (q->Distribution() == QLatin1StringView("pull") ? QStringLiteral("Waiting list")
                                                                 : QStringLiteral("Queue")) +
                 QStringLiteral(": ") + q->GetAlternateText();
        else
            t += QStringLiteral("Queue or waiting list") + QStringLiteral(": ") + all;
    }
    lblFilterHint->setText(t);
    lblFilterHint->setToolTip(t);
    ArrangeAgentFilter();  // the wrapped hint's lines may need another height
}

TFilterParams TUniFinderFrm2::FilterParams() const
{
    TFilterParams p;
    // With the filter unchecked the defaults are returned, whatever the boxes still show.
    if (!dgbQxFilter->isChecked())
        return p;
    // Position 0 stands for all sub-areas, so its pointer is not used and SubArea keeps its
    // default.
    if (cbSub2->currentIndex() > 0)
        if (TSubArea* s = FilterSubArea())
            p.SubArea = s->DBName();
    // Only the box of the current level counts; a skill still selected is ignored once the queue
    // box has set level 2.
    if (FFilterLevel == 1)
        p.Skill = cbSkill2->currentData().toString();
    if (FFilterLevel == 2)
        p.Queue = cbQueue2->currentData().toString();
    p.IncludeUnregistered = rbAll->isChecked();
    p.OnlyReady = rbOnlyReady->isChecked();
    // A disabled check box may still be checked, so both states are needed; otherwise an old check
    // mark would restrict the search after the contact has ended.
    p.Inquirable = chAndInq->isChecked() && chAndInq->isEnabled();
    if (chAndQable->isChecked() && chAndQable->isEnabled() && !rbAll->isChecked()) {
        const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
        const QString type = c ? c->ContactSourceType() : QString();
        // The list separates the known types without a branch of their own, such as "inbound", for
        // which PQSubset keeps its default, from unknown types, which are handled like "ivr".
        static const QStringList Known = {
            QStringLiteral("ivr"),         QStringLiteral("inbound"),       QStringLiteral("outbound"),
            QStringLiteral("agentToAgent"), QStringLiteral("consultAgent"),  QStringLiteral("consultOutbound"),
            QStringLiteral("emailserver"), QStringLiteral("callback"),      QStringLiteral("campaign"),
            QStringLiteral("chat")};
        // The rights decide the subset for the contact's type. For chat either right is enough.
        // For calls the general right is asked first, so a user with both gets pqsCall, and
        // pqsCallInq is left for those who hold just the enquiry right.
        if (!c)
            p.PQSubset = pqsNone;
        else if (type == QLatin1StringView("emailserver"))
            p.PQSubset = FSession.CanUse(QStringLiteral("placeInPQEmail")) ? pqsMail : pqsNone;
        else if (type == QLatin1StringView("chat"))
            p.PQSubset = FSession.CanUse(QStringLiteral("placeInInqPQChat")) ||
                                 FSession.CanUse(QStringLiteral("placeInPQChat"))
                             ? pqsChat
                             : pqsNone;
        else if (type == QLatin1StringView("ivr") || !Known.contains(type))
            p.PQSubset = FSession.CanUse(QStringLiteral("placeInPQCall"))      ? pqsCall
                         : FSession.CanUse(QStringLiteral("placeInInqPQCall")) ? pqsCallInq
                                                                               : pqsNone;
    }
    return p;
}
