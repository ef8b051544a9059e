// The current-contacts grid under the button bar: one row per contact in the agent's list, its
// picture with the association bracket, the place in queue, the type and the configured
// contact-data columns; hints, copy, and double-click or Enter to take a parked or held contact.
#include "agent/gui/main/MainForm.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/core/QxAgentU.h"
#include "gui/grid/Grids.h"
#include "agent/gui/main/MainImagesU.h"

#include "QxCommon/gui/QxColorsU.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The bracket joining a main contact and its sub contact.
const QColor AssocBracketColor(0xC0, 0xA0, 0x40);
// Text colour of a row that is not bold while its contact's AskedForTimestamp countdown is above
// zero.
const QColor GreyedText(0x80, 0x80, 0x80);

// Swaps the byte order: QRgb holds red in the high colour byte, TColor here in the lowest.
// 0xFFC0A040 becomes 0x40A0C0, and the alpha is dropped.
TColor ToTColor(QRgb C)
{
    return TColor(qRed(C) | (qGreen(C) << 8) | (qBlue(C) << 16));
}

// Works on a copy, so the picture passed in stays as it is. Each pixel's colour goes through
// ColorToGray while its alpha is carried over, which keeps transparent edges transparent.
QPixmap Greyed(const QPixmap& Source)
{
    // The cast of the scan lines to QRgb below needs exactly this layout: 32 bits a pixel, colours
    // not premultiplied by alpha.
    QImage img = Source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const TColor g = ColorToGray(ToTColor(line[x]));
            // Red is unpacked from the low byte, the reverse of ToTColor. The alpha has to come
            // from the old pixel, since TColor did not carry it.
            line[x] = qRgba(g & 0xFF, (g >> 8) & 0xFF, (g >> 16) & 0xFF, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(img);
}

// The one way from a grid row to its contact: UpdateCurrentContactGrid keeps the pointer in the
// object slot of column 0. A row out of range, such as the -1 the mouse handler starts from, gives
// null. The casts check nothing, so only a TQxContact may be put in that slot.
TQxContact* RowContact(const TStringGrid* Grid, int Row)
{
    if (!Grid || Row < 0 || Row >= Grid->RowCount())
        return nullptr;
    return static_cast<TQxContact*>(static_cast<TQxObject*>(Grid->Objects(0, Row)));
}

} // namespace

int TMainFrm::GetContactImageIndex(const TQxContact& Contact)
{
    return ContactImageIndex(TContactIconFacts::Of(Contact));
}

void TMainFrm::CreateCurrentContactsGrid()
{
    sgCurrentContacts = new TStringGrid(pnlContactList);
    sgCurrentContacts->setObjectName(QStringLiteral("sgCurrentContacts"));
    auto* lay = new QVBoxLayout(pnlContactList);
    lay->setContentsMargins(4, 2, 4, 2);
    lay->setSpacing(0);
    lay->addWidget(sgCurrentContacts);
    sgCurrentContacts->setFrameShape(QFrame::NoFrame);
    sgCurrentContacts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bars: ApplyGuiMode sets the height of the panel around the grid from a computation
    // that is given the number of contacts.
    sgCurrentContacts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgCurrentContacts->SetFixedCols(0);
    sgCurrentContacts->SetFixedRows(0);
    // The bracket in sgCurrentContactsDrawCell is laid out for rows of 16 pixels with no grid line
    // between them; change these together.
    sgCurrentContacts->SetDefaultRowHeight(16);
    sgCurrentContacts->SetGridLineWidth(0);
    sgCurrentContacts->SetOptions(goVertLine | goHorzLine | goColSizing);
    // The grid paints nothing of a cell itself, so sgCurrentContactsDrawCell must fill the
    // background as well as draw the content.
    sgCurrentContacts->SetDefaultDrawing(false);
    // Columns 0 to 2 are fixed: picture, place in queue, type. Configured data columns start at 3,
    // hence the "- 3" wherever a column is turned into a key's position.
    sgCurrentContacts->SetColCount(3);
    sgCurrentContacts->SetRowCount(0);
    sgCurrentContacts->SetColWidths(0, 32);
    sgCurrentContacts->SetColWidths(1, 22);
    sgCurrentContacts->SetColWidths(2, 90);
    // What a screen reader reads: the grid's name, the columns' headers, each cell described by its
    // column, and the picture cell named by the contact's state (offered, active, parked ...).
    sgCurrentContacts->setAccessibleName(QStringLiteral("Current contacts"));
    sgCurrentContacts->OnGetAccColumnHeader = [this](QObject*, int ACol, int, QString& Value) {
        Value = CurrentContactsColumnHeader(ACol);
    };
    sgCurrentContacts->OnGetAccDescr = [this](QObject*, int ACol, int ARow, QString& Value) {
        if (ARow >= 0 && ACol >= 0)
            Value = CurrentContactsColumnHeader(ACol);
    };
    sgCurrentContacts->OnGetAccName = [this](QObject*, int ACol, int ARow, QString& Value) {
        if (ACol == 0 && ARow >= 0)
            Value = CurrentContactStateText(RowContact(sgCurrentContacts, ARow));
    };
    // A cell reads by its text: the picture cell's text is its state.
    sgCurrentContacts->OnGetAccValue = sgCurrentContacts->OnGetAccName;
    // Without tracking, Qt reports mouse moves only while a button is held, and the hints would
    // not follow the pointer.
    sgCurrentContacts->setMouseTracking(true);
    sgCurrentContacts->viewport()->setMouseTracking(true);
    sgCurrentContacts->OnDrawCell = [this](QObject*, int C, int R, const QRect& Rect, TGridDrawState) {
        Guard(QStringLiteral("sgCurrentContactsDrawCell"), [&] { sgCurrentContactsDrawCell(C, R, Rect); });
    };
    sgCurrentContacts->OnMouseMove = [this](QObject*, Qt::KeyboardModifiers, int X, int Y) {
        Guard(QStringLiteral("sgCurrentContactsMouseMove"), [&] { sgCurrentContactsMouseMove(X, Y); });
    };
    // Whether a contact can be associated depends on the selected row, so a click works the
    // action's state out again.
    sgCurrentContacts->OnClick = [this](QObject*) {
        Guard(QStringLiteral("sgCurrentContactsClick"), [this] { UpdateAssociateAction(); });
    };
    sgCurrentContacts->OnDblClick = [this](QObject*) {
        Guard(QStringLiteral("sgCurrentContactsDblClick"),
              [this] { HandleSelectionInCurrentContactsGrid(QStringLiteral("sgCurrentContactsDblClick")); });
    };
    sgCurrentContacts->OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers Shift) {
        Guard(QStringLiteral("sgCurrentContactsKeyDown"), [&] { sgCurrentContactsKeyDown(Key, Shift); });
    };
    // The window is the connection's context object, so Qt drops the connection when the window is
    // destroyed and the lambda cannot run on a dead one.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) {
        Guard(QStringLiteral("FinderFocusChanged"), [&] { FinderFocusChanged(Old, Now); });
    });
}

QString TMainFrm::CurrentContactsColumnHeader(int ACol) const
{
    switch (ACol) {
    case 0: return QStringLiteral("State");
    case 1: return QStringLiteral("Place in queue");
    case 2: return QStringLiteral("Type");
    default: break;
    }
    // Column 3 and above need the configured keys; until that list exists they have no header.
    if (ACol < 0 || !FCSTCurrentKeysList)
        return QString();
    // The data columns are configured per source type: the rows' types name them together (a
    // mail's row shows its sender where a call's shows its caller).
    QStringList names;
    for (int r = 0; sgCurrentContacts && r < sgCurrentContacts->RowCount(); ++r)
        if (TQxContact* c = RowContact(sgCurrentContacts, r)) {
            const QString name = FCSTCurrentKeysList->GetCurrentKeyGuiDesc(c->ContactSourceType(), ACol - 3);
            // Each description is taken once, in row order: rows giving "Sender", "Caller" and
            // "Sender" again read "Sender / Caller".
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
    // A column none of the rows fills reads as what it shows for any type.
    if (names.isEmpty())
        names = FCSTCurrentKeysList->GetCurrentKeyGuiDescs(ACol - 3);
    return names.join(QStringLiteral(" / "));
}

// Gives the state as words for a screen reader. An unknown status or a missing contact gives an
// empty text.
QString TMainFrm::CurrentContactStateText(const TQxContact* Contact) const
{
    if (!Contact)
        return QString();
    switch (Contact->ContactStatus()) {
    case csActive: {
        // Offered: the newest contact while answering or accepting is what the agent may do.
        TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr;
        // Newest means last in the agent's list, not last in the grid, whose rows are ordered
        // differently. The accept functions are asked of the window and not of a contact, so this
        // test keeps older active contacts from reading as offered.
        const bool newest = list && list->Count() > 0 && list->Contact(list->Count() - 1) == Contact;
        if (newest && (FuncIsActive(afAcceptIncCall) || FuncIsActive(afAcceptContact)))
            return QStringLiteral("Offered");
        return QStringLiteral("Active");
    }
    case csParked: return QStringLiteral("Parked");
    case csWrapup: return QStringLiteral("Wrap-up");
    case csOnHold: return QStringLiteral("On hold");
    case csDropped: return QStringLiteral("Dropped");
    case csParkedDropped: return QStringLiteral("Parked, dropped");
    case csUnknown: break;
    }
    return QString();
}

// Rows without a contact stay in as null, so that an index into the result is also a grid row.
// UpdateAssociateAction relies on this when it passes the selected row along.
std::vector<TQxContact*> TMainFrm::CurrentContactRows() const
{
    std::vector<TQxContact*> rows;
    for (int r = 0; sgCurrentContacts && r < sgCurrentContacts->RowCount(); ++r)
        rows.push_back(RowContact(sgCurrentContacts, r));
    return rows;
}

void TMainFrm::UpdateContactGrid()
{
    UpdateCurrentContactGrid(false);
}

// Rebuilds every row from the agent's list. With Relayout the window is laid out again for the new
// number of contacts; UpdateContactGrid passes false and leaves the window's size alone.
void TMainFrm::UpdateCurrentContactGrid(bool Relayout)
{
    if (!FCSTCurrentKeysList) {
        LogDebug(QStringLiteral("UpdateCurrentContactGrid"), QStringLiteral("FCSTCurrentKeysList not yet initialized"));
        // No row may keep pointing at contacts of a list that is gone.
        if (sgCurrentContacts)
            sgCurrentContacts->SetRowCount(0);
        return;
    }
    TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr;
    std::vector<TContactRowKey> keys;
    // Keys are gathered in list order, so a position in keys is also a position in the list.
    // Without a list there are none.
    for (int i = 0; list && i < list->Count(); ++i)
        keys.push_back({list->Contact(i)->ContactStatus(), list->Contact(i)->ContactAssocType()});
    // Maps grid rows to list positions: an order of 2, 0, 1 puts the list's third contact in the
    // top row.
    const std::vector<int> order = CurrentContactRowOrder(keys);
    const int columns = sgCurrentContacts->ColCount();
    sgCurrentContacts->BeginUpdate();
    // Rows are emptied before they are reused. A contact of unknown type skips the data columns
    // below, and would otherwise show the texts of whichever contact had the row before.
    for (int r = 0; r < sgCurrentContacts->RowCount(); ++r) {
        sgCurrentContacts->SetObjects(0, r, nullptr);
        for (int c = 0; c < columns; ++c)
            sgCurrentContacts->SetCells(c, r, QString());
    }
    sgCurrentContacts->SetRowCount(int(order.size()));
    for (int r = 0; r < int(order.size()); ++r) {
        TQxContact* contact = list->Contact(order[size_t(r)]);
        sgCurrentContacts->SetObjects(0, r, contact);
        const int piq = contact->PiqCount();
        // A place of zero or less is shown as an empty cell, not as a number.
        sgCurrentContacts->SetCells(1, r, piq > 0 ? QString::number(piq) : QString());
        sgCurrentContacts->SetCells(2, r, contact->CurrentContactsTypeAsString());
        if (contact->CurrentContactsType() == ctUnknown)
            continue;
        const QString sourceType = contact->ContactSourceType();
        for (int c = 3; c < columns; ++c) {
            // The key depends on the row's source type, so one column can show different data in
            // different rows. A type with no key at this position leaves the cell empty.
            const QString key = FCSTCurrentKeysList->GetCurrentKey(sourceType, c - 3);
            sgCurrentContacts->SetCells(c, r, key.isEmpty() ? QString() : contact->GetUdataValueGUIName(key));
        }
    }
    sgCurrentContacts->EndUpdate();
    sgCurrentContacts->InvalidateGrid();
    if (Relayout)
        ApplyGuiMode(pmFuncArea->GuiMode());
}

// Collects what the free function CurrentContactCellHint needs to word the hint. Description and
// value stay empty for the first three columns and where the source type has no key for the
// column. A row without a contact has no hint.
QString TMainFrm::CurrentContactsCellHint(int ACol, int ARow) const
{
    TQxContact* c = RowContact(sgCurrentContacts, ARow);
    if (!c)
        return QString();
    const QString sourceType = c->ContactSourceType();
    QString description, value;
    if (ACol >= 3 && FCSTCurrentKeysList) {
        const QString key = FCSTCurrentKeysList->GetCurrentKey(sourceType, ACol - 3);
        if (!key.isEmpty()) {
            description = FCSTCurrentKeysList->GetCurrentKeyGuiDesc(sourceType, ACol - 3);
            value = c->GetUdataValueGUIName(key);
        }
    }
    return CurrentContactCellHint(ACol, c->CurrentContactsTypeAsString(), c->PiqCount(),
                                  GetGuiDescForContactData(sourceType, QStringLiteral("piqCount")), description, value);
}

void TMainFrm::sgCurrentContactsMouseMove(int X, int Y)
{
    sgCurrentContacts->setToolTip(QString());
    // If no cell lies under the pointer and these stay -1, RowContact finds no contact and the
    // hint is empty.
    int col = -1, row = -1;
    sgCurrentContacts->MouseToCell(X, Y, col, row);
    // Contact data may look like markup: the hint shows it as typed.
    sgCurrentContacts->setToolTip(PlainToolTip(CurrentContactsCellHint(col, row)));
}

// Key is passed by reference: setting it to 0 tells the grid that the key has been dealt with.
void TMainFrm::sgCurrentContactsKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_C && (Shift & Qt::ControlModifier)) {
        // Copies the selected cell's stored text. Column 0 holds only a picture, so nothing but an
        // empty text comes from there.
        QGuiApplication::clipboard()->setText(sgCurrentContacts->Cells(sgCurrentContacts->Col(), sgCurrentContacts->Row()));
        Key = 0;
    } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        // Taken here, so nothing else acts on the same key.
        Key = 0;
        HandleSelectionInCurrentContactsGrid(QStringLiteral("sgCurrentContactsKeyDown"));
    }
}

void TMainFrm::sgCurrentContactsDrawCell(int ACol, int ARow, const QRect& Rect)
{
    QPainter* p = sgCurrentContacts->Canvas();
    if (!p)
        return;
    // The desktop palette's base and text: a dark palette draws light text on its dark base.
    const QPalette& colours = sgCurrentContacts->palette();
    p->fillRect(Rect, colours.color(QPalette::Base));
    TQxContact* c = RowContact(sgCurrentContacts, ARow);
    if (!c)
        return;
    const TContactStatus status = c->ContactStatus();
    QFont font = sgCurrentContacts->font();
    const bool bold = status == csActive || status == csWrapup;
    font.setBold(bold);
    p->setFont(font);
    // Bold wins over grey: a contact that becomes active during its countdown is drawn in the
    // normal colour at once.
    p->setPen(!bold && c->AskedForTimestamp() > 0 ? GreyedText : colours.color(QPalette::Text));
    const QString text = sgCurrentContacts->Cells(ACol, ARow);
    if (!text.isEmpty())
        p->drawText(Rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    if (ACol != 0)
        return;
    // The bracket: one ring for the pair, drawn from each row's origin so each row shows its half.
    if (c->ContactAssocType() == catMain || c->ContactAssocType() == catSub) {
        // The ring is 28 high and spans two rows of 16. With the main row at 0 it starts at 3 and
        // runs past that row; the sub row at 16 starts it at 2, so its own part is the lower half.
        // This needs the sub row directly under the main one.
        const QPoint origin = c->ContactAssocType() == catMain ? QPoint(Rect.left() + 1, Rect.top() + 1)
                                                               : QPoint(Rect.left() + 1, Rect.top() - 16);
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setPen(QPen(AssocBracketColor, 2));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(QRect(origin.x() + 2, origin.y() + 2, 26, 28));
        p->restore();
    }
    // Centres a picture 16 wide: in the 32 pixel column it starts 8 from the left.
    const QPoint at(Rect.left() + (Rect.width() - 16) / 2, Rect.top());
    if (c->CurrentContactsType() == ctDialerCalling) {
        // The animation's current frame (imgDialerCallingTimer).
        p->drawPixmap(at, PicturePixmap(ContactIconPicture(TContactIcon::DialerCalling)));
        return;
    }
    const int index = GetContactImageIndex(*c);
    if (index >= 0) {
        const QPixmap image = MainPixmap(TMainImageList::pilCurrentContacts, index);
        // Finished states show the usual picture in grey with picture 18 over it, so the kind of
        // contact can still be told.
        if (status == csWrapup || status == csDropped || status == csParkedDropped) {
            p->drawPixmap(at, Greyed(image));
            p->drawPixmap(at, MainPixmap(TMainImageList::pilCurrentContacts, 18));
        } else {
            p->drawPixmap(at, image);
        }
    }
    if (!c->GetUdataValue(QStringLiteral("emailReplyRecipients")).isEmpty())
        p->drawPixmap(at, MainPixmap(TMainImageList::pilCurrentContacts, 28));
}

void TMainFrm::UpdateAssociateAction()
{
    TFrmAction* associate = Action(QStringLiteral("actAssociate"));
    if (!associate)
        return;
    std::vector<TAssocCandidateKey> rows;
    // An empty row adds a default key instead of being skipped, otherwise the selected row's
    // number would point at the wrong entry.
    for (TQxContact* c : CurrentContactRows())
        rows.push_back(c ? TAssocCandidateKey{c->ContactStatus(), c->ContactAssocType()} : TAssocCandidateKey{});
    associate->setEnabled(AssociateActionEnabled(FAllowAssociation, rows, sgCurrentContacts->Row()));
}

// Shared by double-click and Enter; Function only names the caller in the log. The state is copied
// into plain values, GridSelection decides on them, and the outcome is carried out here: a log
// line, a message to the agent, and at most one request.
void TMainFrm::HandleSelectionInCurrentContactsGrid(const QString& Function)
{
    TQxContact* row = RowContact(sgCurrentContacts, sgCurrentContacts->Row());
    TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr;
    TGridSelectionInput in;
    in.HasContact = row != nullptr;
    if (row) {
        in.Status = row->ContactStatus();
        in.ContactId = row->ContactId();
        in.PairedContactId = row->PairedContactId();
    }
    if (list) {
        if (TQxContact* a = list->ActiveContact())
            in.ActiveContactId = a->ContactId();
        if (TQxContact* h = list->ContactOnhold())
            in.OnHoldContactId = h->ContactId();
    }
    in.AlternateEnabled = Action(QStringLiteral("actAlternate"))->isEnabled();
    in.ActivateEnabled = Action(QStringLiteral("actActivateContact"))->isEnabled();
    const TGridSelection s = GridSelection(in);
    if (!s.DebugText.isEmpty())
        LogDebug(Function, s.DebugText);
    if (!s.Information.isEmpty())
        ShowInformation(QString(), s.Information);
    std::unique_ptr<TQxMessage> request;
    if (s.Request == TGridSelectionRequest::gsrAlternate)
        request = std::make_unique<MAlternateCalls>(s.ContactId1, s.ContactId2);
    else if (s.Request == TGridSelectionRequest::gsrActivate)
        request = std::make_unique<MActivateContact>(s.ContactId1);
    // Many selections end here, with nothing to send; any information has been shown by then.
    if (!request || !FAgent)
        return;
    if (s.GreyOut) {
        // Before the wait: a state arriving inside it carries the countdown over while parked.
        row->SetAskedForTimestamp(ActivationGreyOutSeconds);
        // Each tick goes to ActivateContactGrayedOutTimerTimer, which counts the value down and
        // stops the timer.
        Timer(QStringLiteral("ActivateContactGrayedOutTimer"))->start();
        sgCurrentContacts->InvalidateRow(sgCurrentContacts->Row());
    }
    // The row's contact may be gone once the wait returns; only ids were kept.
    if (!FAgent->SendLockAndWait(std::move(request)))
        LogDebug(Function, QStringLiteral("Failed to Alternate calls or Activate contact"));
}

// Takes one off each running countdown. From 2, the first tick leaves 1 and the timer runs on; the
// second reaches 0, repaints and, if no other row is counting, stops it. Contacts no longer in the
// grid are not counted and do not keep the timer going.
void TMainFrm::ActivateContactGrayedOutTimerTimer()
{
    bool any = false, reachedZero = false;
    for (TQxContact* c : CurrentContactRows()) {
        if (!c || c->AskedForTimestamp() <= 0)
            continue;
        c->SetAskedForTimestamp(c->AskedForTimestamp() - 1);
        if (c->AskedForTimestamp() == 0)
            reachedZero = true;
        else
            any = true;
    }
    // The text colour depends only on the value being above zero, so the steps in between need no
    // repaint.
    if (reachedZero)
        sgCurrentContacts->InvalidateGrid();
    if (!any)
        Timer(QStringLiteral("ActivateContactGrayedOutTimer"))->stop();
}
