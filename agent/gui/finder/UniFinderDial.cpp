// The dial box (the marked person's numbers in cbDial, the number to dial in edtDial over it), the
// search box's quick action and the quick-dial button.
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/finder/FinderKeyPressU.h"

#include "gui/typing/SmartBoxFrame.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/SysUtilsU.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace
{

// Data kept with each entry of cbDial: the field id as an int, the bare number and the name. The
// item text joins the column name and the number, so the number to dial is read from NumberRole
// and not from the text.
constexpr int FieldRole = Qt::UserRole;
constexpr int NumberRole = Qt::UserRole + 1;
constexpr int NameRole = Qt::UserRole + 2;

// The combo's list opens leftwards: its right edge meets the combo's; in the open list Alt+Up and
// Alt+Down close it. OnCloseUp runs whenever the list closes (an item chosen, Escape, Alt+Up or
// Alt+Down, a press outside it: each ends in hidePopup), the combo's focus back.
class TDialCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> OnCloseUp;
    void hidePopup() override
    {
        // Qt calls it again once the list is closed: that is no closing.
        const bool shown = view()->window()->isVisible();
        QComboBox::hidePopup();
        if (shown && OnCloseUp)
            OnCloseUp();
    }
    void showPopup() override
    {
        // The view is watched from the first opening on, and the flag keeps the filter from being
        // installed again each time.
        if (!FWatching) {
            view()->installEventFilter(this);
            FWatching = true;
        }
        // As wide as the widest item text plus 8, plus the scroll bar with more items than shown.
        int w = 0;
        for (int i = 0; i < count(); ++i)
            w = std::max(w, fontMetrics().horizontalAdvance(itemText(i)));
        w += 8;
        if (count() > maxVisibleItems())
            w += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // Set before the base class opens the list, so that the popup is laid out with this width.
        view()->setMinimumWidth(w);
        QComboBox::showPopup();
        QWidget* popup = view()->window();
        const int right = mapToGlobal(QPoint(width(), 0)).x();
        const QRect g = popup->geometry();
        // Example: with the combo's right edge at 500 and a list 220 wide, the list moves to 280.
        // Its top is kept, so it stays above or below the combo as Qt chose.
        if (g.right() + 1 != right)
            popup->move(right - g.width(), g.top());
    }

protected:
    bool eventFilter(QObject* O, QEvent* E) override
    {
        // The open list has the keys: Alt+Up closes it as Alt+Down does.
        if (E->type() == QEvent::KeyPress && O == view()) {
            const auto* k = static_cast<QKeyEvent*>(E);
            // The keypad modifier is masked out because arrow keys can carry it; with any other
            // modifier besides Alt the key goes on to the base class.
            if (k->key() == Qt::Key_Up && (k->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
                hidePopup();
                return true;
            }
        }
        return QComboBox::eventFilter(O, E);
    }

private:
    bool FWatching = false;
};

// Places the edit over the combo whenever the dial area is resized.
class TDialAreaFilter : public QObject
{
public:
    TDialAreaFilter(QObject* Parent, std::function<void()> Place) : QObject(Parent), FPlace(std::move(Place))
    {
    }
    bool eventFilter(QObject*, QEvent* E) override
    {
        // Show counts as well as Resize, so the edit is also placed when the area first appears.
        if (E->type() == QEvent::Resize || E->type() == QEvent::Show)
            FPlace();
        // The event is only observed; returning true would keep it from the panel itself.
        return false;
    }

private:
    std::function<void()> FPlace;
};

// Light red: $D7D5FF as the colour value (blue, green, red).
const QColor ForbiddenColour(0xFF, 0xD5, 0xD7);

} // namespace

// Builds the controls first and connects them afterwards, so nothing set up here runs the
// handlers. LoadDialBoxFor fills the box, cbDialChange carries the chosen entry into the edit, and
// edtDialChange handles what is typed there.
void TUniFinderFrm2::CreateDialBox()
{
    pnlDial = new QWidget(this);
    pnlDial->setObjectName(QStringLiteral("pnlDial"));
    cbDial = new TDialCombo(pnlDial);
    cbDial->setObjectName(QStringLiteral("cbDial"));
    cbDial->setToolTip(QStringLiteral("Select number to dial"));
    cbDial->hide();
    edtDial = new QLineEdit(pnlDial);
    edtDial->setObjectName(QStringLiteral("edtDial"));
    edtDial->setToolTip(QStringLiteral("Number that will be dialed"));
    edtDial->setPlaceholderText(QStringLiteral("Number that will be dialed"));
    edtDial->setReadOnly(true);
    edtDial->setEnabled(false);
    // Both controls share the same parent and overlap, so the edit must be above the combo.
    edtDial->raise();
    pnlDial->setFixedHeight(std::max(cbDial->sizeHint().height(), edtDial->sizeHint().height()));
    // The filter is a child of the panel and goes away with it.
    pnlDial->installEventFilter(new TDialAreaFilter(pnlDial, [this] { PlaceDialEdit(); }));
    if (QBoxLayout* outer = BodyLayout()) {
        // Without pnlResult, or with it outside this layout, indexOf gives -1 and the panel goes
        // to the end; with pnlResult at 2 it is inserted at 3.
        const int result = outer->indexOf(findChild<QWidget*>(QStringLiteral("pnlResult")));
        outer->insertWidget(result < 0 ? outer->count() : result + 1, pnlDial);
    }
    pbnQuickDial = new QToolButton(pbnQuickFind->parentWidget());
    pbnQuickDial->setObjectName(QStringLiteral("pbnQuickDial"));
    pbnQuickDial->setText(QStringLiteral("Call"));
    pbnQuickDial->hide();
    if (auto* row = qobject_cast<QHBoxLayout*>(pbnQuickFind->parentWidget()->layout()))
        row->insertWidget(row->indexOf(pbnQuickFind) + 1, pbnQuickDial);
    pbnQuickMail = new QToolButton(pbnQuickFind->parentWidget());
    pbnQuickMail->setObjectName(QStringLiteral("pbnQuickMail"));
    pbnQuickMail->setText(QStringLiteral("Email"));
    pbnQuickMail->hide();
    // Inserted after the dial button, so this has to come second: the row then reads find, call,
    // email.
    if (auto* row = qobject_cast<QHBoxLayout*>(pbnQuickFind->parentWidget()->layout()))
        row->insertWidget(row->indexOf(pbnQuickDial) + 1, pbnQuickMail);
    connect(pbnQuickMail, &QToolButton::clicked, this, [this] { pbnQuickMailClick(); });
    // An entry chosen from the search box's list.
    sbfFindBox->OnClick = [this](QObject*, TSmartBoxItem*, const QString&, bool&) {
        if (FDestroyed)
            return;
        // The action comes first, as LoadDialBoxFor and UpdateQuickButtons both read it.
        FQuickAction = QuickActionFromText();
        LoadDialBoxFor(true);
        UpdateQuickButtons();
    };
    connect(cbDial, &QComboBox::currentIndexChanged, this, [this] { cbDialChange(); });
    // The cast holds because cbDial was created above as a TDialCombo; another combo class there
    // would break it.
    static_cast<TDialCombo*>(cbDial)->OnCloseUp = [this] { cbDialCloseUp(); };
    edtDial->installEventFilter(new TKeyPressFilter(edtDial, [this](QKeyEvent* E) { return edtDialKeyDown(E); }));
    connect(edtDial, &QLineEdit::textChanged, this, [this] { edtDialChange(); });
    connect(pbnQuickDial, &QToolButton::clicked, this, [this] { pbnQuickDialClick(); });
    // Enter in the search box: the quick-find button's own handling, else the quick-dial or the
    // quick-mail button, the first visible and enabled.
    connect(sbfFind, &QLineEdit::returnPressed, this, [this] {
        // For qaSearch this handler does nothing, so Enter does not also start a call or a mail.
        if (FQuickAction == qaSearch)
            return;
        if (!ClickIfUsable(pbnQuickDial))
            ClickIfUsable(pbnQuickMail);
    });
}

void TUniFinderFrm2::PlaceDialEdit()
{
    const QRect area = pnlDial->rect();
    cbDial->setGeometry(area);
    const int thumb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With the combo in use the edit leaves its arrow free: an area 200 wide and a scroll bar
    // extent of 16 give an edit 184 wide. isHidden asks only whether the combo itself was hidden,
    // so the result is right even before the panel is on screen.
    edtDial->setGeometry(0, 0, cbDial->isHidden() ? area.width() : std::max(0, area.width() - thumb),
                         area.height());
}

int TUniFinderFrm2::SelectedNumberField() const
{
    // The result is -1 without a combo or without a chosen entry, as toInt on missing data would
    // give 0.
    const int i = cbDial ? cbDial->currentIndex() : -1;
    return i < 0 ? -1 : cbDial->itemData(i, FieldRole).toInt();
}

void TUniFinderFrm2::LoadDialBox()
{
    LoadDialBoxFor(false);
}

// Rebuilds the whole box for the marked person. With SelectForwarded the entry is picked by the
// forwarding state, else by the person's stored primary index. It ends by placing the edit, whose
// width depends on whether the combo was shown or hidden on the way.
void TUniFinderFrm2::LoadDialBoxFor(bool SelectForwarded)
{
    if (!cbDial || FDestroyed)
        return;
    TPerson* p = MarkedPerson();
    {
        // Clearing resets the current index; the blocked signal keeps cbDialChange from running on
        // the empty list.
        const QSignalBlocker block(cbDial);
        cbDial->clear();
    }
    QFont plain = edtDial->font();
    plain.setStrikeOut(false);
    if (p) {
        // 1.
        const QPalette pal = cbDial->palette();
        const QColor font = pal.color(QPalette::Text), back = pal.color(QPalette::Base);
        // About a quarter text colour and three quarters background: black on white gives (64 * 0
        // + 191 * 255) / 255 = 191 for each part, a light grey.
        const QColor faded((64 * font.red() + 191 * back.red()) / 255,
                           (64 * font.green() + 191 * back.green()) / 255,
                           (64 * font.blue() + 191 * back.blue()) / 255);
        {
            const QSignalBlocker block(cbDial);
            // Entries are added in the order of PhoneNumbers() and none is left out, so an index
            // in the combo is also the index that PrimaryPhoneIndex and SetPrimaryPhoneIndex use.
            // Sorting or skipping entries here would break that.
            for (const TPhoneEntry& e : p->PhoneNumbers()) {
                cbDial->addItem(FieldColumnName(e.FieldId, FSession.Config) + QStringLiteral(": ") + e.Value);
                const int i = cbDial->count() - 1;
                cbDial->setItemData(i, int(e.FieldId), FieldRole);
                cbDial->setItemData(i, e.Value, NumberRole);
                cbDial->setItemData(i, e.Name, NameRole);
                if (p->SecretFields().Contains(e.FieldId)) {
                    QFont struck = cbDial->font();
                    struck.setStrikeOut(true);
                    cbDial->setItemData(i, struck, Qt::FontRole);
                    cbDial->setItemData(i, faded, Qt::ForegroundRole);
                }
            }
            // Qt selects the first item by itself when one is added to an empty combo; this takes
            // that back before the real choice is made.
            cbDial->setCurrentIndex(-1);
        }
        edtDial->setEnabled(true);
        // A single number needs no list, so the combo shows only from two entries on.
        cbDial->setVisible(cbDial->count() > 1);
        auto* agent = dynamic_cast<TQxPerson*>(p);
        // Forwarding counts only for a registered agent who has a CasPerson and is not in a call.
        const bool forwarded = agent && agent->CasPerson() && agent->IsForwarded() && agent->IsRegistered() &&
                               agent->AgentStatus() != QLatin1StringView("onCall");
        // For a forwarded agent the numbers of the CasPerson decide whether there is something to
        // dial, although the combo lists those of the marked person.
        const int count =
            int(forwarded ? agent->CasPerson()->PhoneNumbers().size() : p->PhoneNumbers().size());
        if (count == 0) {
            const QSignalBlocker block(edtDial);
            edtDial->clear();
            edtDial->setToolTip(QString());
            // With no number to offer, typing one is possible only for a forwarded agent.
            edtDial->setReadOnly(!forwarded);
        } else {
            edtDial->setReadOnly(false);
            const int index = SelectForwarded ? (forwarded ? 1 : 0) : p->PrimaryPhoneIndex();
            {
                const QSignalBlocker block(cbDial);
                // An index beyond the list becomes -1, no choice: index 1 with a single entry, for
                // example.
                cbDial->setCurrentIndex(index < cbDial->count() ? index : -1);
            }
            // Called directly because the signal was blocked, and because Qt would send none if
            // the index had not changed.
            cbDialChange();
        }
    } else {
        // 2.
        cbDial->hide();
        edtDial->setReadOnly(true);
        edtDial->setEnabled(false);
        edtDial->setFont(plain);
        const QSignalBlocker block(edtDial);
        // With nobody marked the edit only displays what the quick action would dial. For a user
        // that is the first word of the search text: "u17 Second desk" gives "u17".
        if (FQuickAction == qaDialNr)
            edtDial->setText(FEnteredPhone);
        else if (FQuickAction == qaDialUser)
            edtDial->setText(sbfFind->text().section(QLatin1Char(' '), 0, 0));
        else
            edtDial->clear();
    }
    // 3.
    PlaceDialEdit();
}

void TUniFinderFrm2::cbDialChange()
{
    const int i = cbDial->currentIndex();
    TPerson* p = MarkedPerson();
    if (i >= 0) {
        const auto field = TDirectoryFieldID(cbDial->itemData(i, FieldRole).toInt());
        // A user id may be dialled but not edited.
        edtDial->setReadOnly(field == fiUserID);
        {
            // The text comes from the list and not from typing, so edtDialChange must not check it
            // or set FDialChanged.
            const QSignalBlocker block(edtDial);
            // For voice mail the edit shows a label in place of the number; pbnQuickDialClick
            // therefore takes the number from the person.
            edtDial->setText(field == fiPersonalVoiceMail ? QStringLiteral("Voice mail")
                                                          : cbDial->itemData(i, NumberRole).toString());
        }
        edtDial->setToolTip(FieldColumnName(field, FSession.Config));
        QFont f = edtDial->font();
        f.setStrikeOut(p && p->SecretFields().Contains(field));
        edtDial->setFont(f);
        // The person remembers the choice, and LoadDialBox selects it again at the next load.
        if (p)
            p->SetPrimaryPhoneIndex(i);
    }
    // Reset before the updates, so that they see the fresh choice as unedited.
    FDialChanged = false;
    UpdateButtons();
    UpdateMessageMedia();
}

void TUniFinderFrm2::cbDialCloseUp()
{
    // Only a close that leaves the focus in the combo passes it on to the edit; if it has already
    // gone elsewhere, it is not pulled back.
    if (FDestroyed || !cbDial->hasFocus())
        return;
    // The user id stays read-only (the choice may have come before the list closed).
    edtDial->setReadOnly(SelectedNumberField() == fiUserID);
    edtDial->setFocus(Qt::OtherFocusReason);
}

// Returns true for the keys it has handled: Alt with Up or Down opens or closes the list, and
// plain Up or Down changes the number. With the combo hidden there is nothing to step through, so
// the keys are left alone.
bool TUniFinderFrm2::edtDialKeyDown(QKeyEvent* E)
{
    if (cbDial->isHidden() || (E->key() != Qt::Key_Up && E->key() != Qt::Key_Down))
        return false;
    const Qt::KeyboardModifiers mods = E->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::AltModifier) {
        if (cbDial->view()->window()->isVisible()) {
            cbDial->hidePopup();
        } else {
            // The combo takes the focus before its list opens, as cbDialCloseUp returns early when
            // the combo lacks it.
            cbDial->setFocus(Qt::OtherFocusReason);
            cbDial->showPopup();
        }
        return true;
    }
    if (mods != Qt::NoModifier)
        return false;
    // The combo steps to the previous or next number.
    QKeyEvent step(QEvent::KeyPress, E->key(), Qt::NoModifier);
    // The key goes to the combo so that Qt does the stepping and stops at both ends; the index
    // change then reaches the edit through cbDialChange.
    QCoreApplication::sendEvent(cbDial, &step);
    return true;
}

void TUniFinderFrm2::edtDialChange()
{
    const auto reset = [this] {
        // An empty palette drops the edit's own colours, so the light red goes and the inherited
        // ones return.
        edtDial->setPalette(QPalette());
        const int i = cbDial->currentIndex();
        edtDial->setToolTip(i < 0 ? QString() : cbDial->itemData(i, NameRole).toString());
    };
    // Text that was not typed by the user is not filtered; only the colour and hint are put back.
    if (!edtDial->hasFocus() || edtDial->isReadOnly()) {
        reset();
    } else {
        // 2. Only the dialling characters stay, the caret where it was.
        const QString text = edtDial->text();
        const QString kept = KeepDialCharacters(text);
        if (kept != text) {
            // Counts the characters dropped left of the caret. For "12a3" with the caret at 3,
            // "12a" keeps two characters, so one was removed and the caret goes to 2. It must be
            // worked out before setText, which moves the caret.
            const int removedBefore = int(edtDial->cursorPosition() -
                                          KeepDialCharacters(text.left(edtDial->cursorPosition())).size());
            const int caret = edtDial->cursorPosition() - removedBefore;
            // Blocked, or setText would enter this method again; the steps below go on with the
            // kept text.
            const QSignalBlocker block(edtDial);
            edtDial->setText(kept);
            edtDial->setCursorPosition(caret);
            QApplication::beep();
        }
        if (!HasDigit(kept)) {
            UpdateButtons();
            QPalette pal = edtDial->palette();
            pal.setColor(QPalette::Base, ForbiddenColour);
            edtDial->setPalette(pal);
            edtDial->setToolTip(QStringLiteral("The field contains forbidden characters."));
            QToolTip::showText(edtDial->mapToGlobal(QPoint(0, 0)), edtDial->toolTip(), edtDial);
        } else {
            UpdateButtons();
            reset();
        }
    }
    // 3.
    const int i = cbDial->currentIndex();
    const TPerson* p = MarkedPerson();
    const QString dial = edtDial->text();
    // Changed means that somebody is marked and the text is neither the chosen entry's number nor
    // the person's RecordID. With no entry chosen, only the RecordID is compared.
    FDialChanged =
        p && (i < 0 || dial != cbDial->itemData(i, NumberRole).toString()) && dial != p->RecordID();
    UpdateMessageMedia();
}

QString TUniFinderFrm2::DialEditText()
{
    return edtDial ? edtDial->text() : QString();
}

TQuickAction TUniFinderFrm2::QuickActionFromText()
{
    // The chosen entry's data (a number, a user or an address), else what the text is.
    const TSmartBoxItem* item = sbfFindBox ? sbfFindBox->GetItem(-2) : nullptr;
    // The action returned goes with FEnteredPhone, which LoadDialBoxFor shows for qaDialNr, so
    // this has to run before the box is loaded.
    return QuickActionFor(item ? item->FData : QString(), sbfFind->text(), FEnteredPhone);
}

void TUniFinderFrm2::UpdateQuickButtons()
{
    if (!pbnQuickDial)
        return;
    // Without a FuncActive callback each function counts as active.
    const auto active = [this](TAgentFunction F) { return !FSession.FuncActive || FSession.FuncActive(F); };
    pbnQuickDial->setVisible(FQuickAction == qaDialNr || FQuickAction == qaDialUser);
    // Either function is enough: the button stays usable when only inquiries are possible.
    pbnQuickDial->setEnabled(active(afCreateCall) || active(afInitiateInquiry));
    pbnQuickMail->setVisible(FQuickAction == qaEmail);
    pbnQuickMail->setEnabled(active(afSendMail));
}

void TUniFinderFrm2::SearchAreaActivated()
{
    if (FDestroyed)
        return;
    // Done first, so that the steps below already work with the hidden selection.
    SetResultSelectionHidden(true);
    UpdateQuickButtons();
    LoadDialBoxFor(true);
    UpdateButtons();
    RefreshMarkedPresenceLine();
    // The selection hidden, the quick action new: a typed number offers "Sms" with nobody marked.
    UpdateMessageMedia();
}

void TUniFinderFrm2::pbnQuickDialClick()
{
    TSmartBoxItem* item = sbfFindBox->GetItem(sbfFindBox->ItemIndex());
    if (FQuickAction == qaDialNr) {
        // Kept apart from number, which may be replaced or get a prefix below: the history records
        // the text as it was shown in the edit.
        const QString dial = DialEditText();
        QString number = dial;
        QString option;
        const TPerson* p = MarkedPerson();
        if (p && SelectedNumberField() == fiPersonalVoiceMail) {
            number = p->PreferredNumber();
            option = QStringLiteral("voicemail");
        }
        // An entry made by a book that does not analyse its numbers is dialled as it stands.
        if (item && !item->FAnalyseNumber)
            number = QStringLiteral("=") + number;
        // Without a callback no call is made and nothing is recorded. A voice mail call has its
        // option set and so stays out of the history.
        if (FCallActions.MakeCallToNumber && FCallActions.MakeCallToNumber(number, option) &&
            option.isEmpty())
            AddDialHistory(dial, -1, nullptr);
    } else if (FQuickAction == qaDialUser) {
        // The entry is marked as used only after a successful call. FDestroyed is asked after the
        // call, as it may be set while the call is being made.
        if (FCallActions.MakeCallToAgent && FCallActions.MakeCallToAgent(DialEditText()) && item &&
            !FDestroyed)
            item->MarkUsed(Now());
    }
}
