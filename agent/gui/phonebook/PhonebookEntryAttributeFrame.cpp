/*
 * Shows one address book entry in fields on three tabs with a picture, and can be switched to a
 * call mode for choosing a number to dial. SetEntryValues copies an entry into the edits, and from
 * then on the edits are the state that the accessors and GetSelectedPhoneNumber read, while Photo
 * returns the kept picture bytes. Each of the five phone numbers has a radio, label, edit and tag,
 * tied together by Numbers(). Clear notes the chosen radio so that the next entry can start on the
 * same kind of number. SetToCallFrom turns call mode on.
 */
#include "agent/gui/phonebook/PhonebookEntryAttributeFrame.h"

#include "agent/gui/phonebook/PhonebookAdminRulesU.h"
#include "agent/model/QxPhonebookEntryU.h"
#include "gui/dialogs/InformationForm.h"

#include "QxCommon/QxUtilsU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int MaxPictureBytes = 8000;
constexpr int NumberLength = 80;
constexpr int NameLength = 64;
constexpr int NotesLength = 256;

// Built once and kept until the program ends. The edits hold a pointer to the set for their
// filter, so it must not be a temporary object.
const TCharSet& NumberChars()
{
    static const TCharSet set = TCharSet{u' ', u'#', u'(', u')', u'*', u'+', u'-'} + TCharSet::Range('0', '9');
    return set;
}
const TCharSet& MailChars()
{
    // Printable Latin-1 characters: 127 to 160, the control codes and the no-break space, are left
    // out.
    static const TCharSet set = TCharSet::Range(32, 126) + TCharSet::Range(161, 255);
    return set;
}
const TCharSet& NameChars()
{
    // As for mail, but also without 173, the soft hyphen, which normally can't be seen in a text.
    static const TCharSet set = TCharSet::Range(32, 126) + TCharSet::Range(161, 172) + TCharSet::Range(174, 255);
    return set;
}

// The picture shown for an entry without one: a head and shoulders.
QPixmap DrawDefaultPicture()
{
    QPixmap p(96, 96);
    p.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0xa0, 0xa0, 0xa0));
    g.drawEllipse(QRectF(30, 14, 36, 36));
    QPainterPath shoulders;
    shoulders.addRoundedRect(QRectF(14, 56, 68, 50), 24, 24);
    g.drawPath(shoulders);
    return p;
}

} // namespace

TPhonebookEntryAttributeFrm::TPhonebookEntryAttributeFrm(QWidget* Parent) : QFrame(Parent)
{
    FDefaultPicture = DrawDefaultPicture();
    // Makes an edit with its name, its length limit and, if Chars is given, its character filter.
    // The frame is the parent for now; the layouts move the edit to its tab page.
    const auto edit = [this](const char* Name, const QString& Label, int MaxLength, const TCharSet* Chars) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(Name));
        e->setAccessibleName(Label);
        e->setMaxLength(MaxLength);
        // textEdited comes only from changes made by the user, so values put in with setText are
        // not filtered. The length limit does apply to setText: a stored name of 70 characters is
        // shown, and read back, with 64.
        if (Chars)
            connect(e, &QLineEdit::textEdited, this, [e, Chars] { FilterEditTextBySet(*Chars, e, 0, 0, true, 0); });
        return e;
    };
    const auto label = [this](const char* Name, const QString& Text) {
        auto* l = new QLabel(Text, this);
        l->setObjectName(QLatin1String(Name));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    edtGivenName = edit("edtGivenName", QStringLiteral("First name"), NameLength, &NameChars());
    edtSurname = edit("edtSurname", QStringLiteral("Surname"), NameLength, &NameChars());

    pgcEntryAttr = new QTabWidget(this);
    pgcEntryAttr->setObjectName(QStringLiteral("pgcEntryAttr"));
    pgcEntryAttr->setAccessibleName(QStringLiteral("Entry details"));
    tbsPhoneNo = new QWidget;
    tbsPhoneNo->setObjectName(QStringLiteral("tbsPhoneNo"));
    tbsPersonal = new QWidget;
    tbsPersonal->setObjectName(QStringLiteral("tbsPersonal"));
    tbsAddress = new QWidget;
    tbsAddress->setObjectName(QStringLiteral("tbsAddress"));
    pgcEntryAttr->addTab(tbsPhoneNo, QStringLiteral("&Telephone number/email"));
    pgcEntryAttr->addTab(tbsPersonal, QStringLiteral("Personal &details"));
    pgcEntryAttr->addTab(tbsAddress, QStringLiteral("&Address"));

    // The numbers: radio (call mode), label, edit and short tag on one row each.
    auto* numbers = new QGridLayout(tbsPhoneNo);
    int row = 0;
    // Makes one row of the grid and fills the members through the references. row moves on by one
    // per call, so the order of the calls below is the order on screen, which differs from that in
    // Numbers().
    const auto number = [&](const char* RadioName, const QString& RadioText, QRadioButton*& Radio, const char* LabelName,
                            const QString& LabelText, QLabel*& Label, const char* EditName, QLineEdit*& Edit,
                            const char* TagName, const QString& TagText, QLabel*& Tag) {
        Radio = new QRadioButton(RadioText, tbsPhoneNo);
        Radio->setObjectName(QLatin1String(RadioName));
        // Hidden until SetToCallFrom; plain editing has no number to choose.
        Radio->setVisible(false);
        Label = label(LabelName, LabelText);
        Edit = edit(EditName, LabelText, NumberLength, &NumberChars());
        Tag = label(TagName, TagText);
        Label->setBuddy(Edit);
        numbers->addWidget(Radio, row, 0);
        numbers->addWidget(Label, row, 1);
        numbers->addWidget(Edit, row, 2);
        numbers->addWidget(Tag, row, 3);
        // Changing the choice toggles two radios, one off and one on. Reacting to the one switched
        // on updates the tags once, with the new choice already set.
        connect(Radio, &QRadioButton::toggled, this, [this](bool On) {
            if (On)
                RadioChecked();
        });
        Label->installEventFilter(this);
        Edit->installEventFilter(this);
        ++row;
    };
    number("rbWork", QStringLiteral("&Work"), rbWork, "lblWork", QStringLiteral("Work"), lblWork, "edtWork", edtWork,
           "lblShortWork", QStringLiteral("[W]"), lblShortWork);
    number("rbExchange", QStringLiteral("E&xchange"), rbExchange, "lblExchange", QStringLiteral("Exchange"), lblExchange,
           "edtExchange", edtExchange, "lblShortExchange", QStringLiteral("[E]"), lblShortExchange);
    number("rbMobile", QStringLiteral("&Mobile"), rbMobile, "lblMobile", QStringLiteral("Mobile"), lblMobile,
           "edtMobile", edtMobile, "lblShortMobile", QStringLiteral("[M]"), lblShortMobile);
    number("rbHome", QStringLiteral("&Home"), rbHome, "lblHome", QStringLiteral("Home"), lblHome, "edtHomePhone",
           edtHomePhone, "lblShortHome", QStringLiteral("[H]"), lblShortHome);
    number("rbPager", QStringLiteral("&Pager"), rbPager, "lblPager", QStringLiteral("Pager"), lblPager, "edtPager",
           edtPager, "lblShortPager", QStringLiteral("[P]"), lblShortPager);
    // Fax and email have no radio, so they can't be chosen for a call. After five numbers row is
    // 5: fax takes 5, email 6, and the stretch on 7 takes up the spare height.
    edtFax = edit("edtFax", QStringLiteral("Fax"), NumberLength, &NumberChars());
    edtEmail = edit("edtEmail", QStringLiteral("Email"), NumberLength, &MailChars());
    numbers->addWidget(label("lblFax", QStringLiteral("Fax")), row, 1);
    numbers->addWidget(edtFax, row++, 2);
    numbers->addWidget(label("lblEmail", QStringLiteral("Email")), row, 1);
    numbers->addWidget(edtEmail, row++, 2);
    numbers->setRowStretch(row, 1);

    auto* personal = new QFormLayout(tbsPersonal);
    edtCommonName = edit("edtCommonName", QStringLiteral("Common Name"), NameLength, &NameChars());
    edtUserId = edit("edtUserId", QStringLiteral("Username"), NameLength, &NameChars());
    edtTitle = edit("edtTitle", QStringLiteral("Title"), NameLength, &NameChars());
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    memNotes->setAccessibleName(QStringLiteral("Notes"));
    memNotes->setTabChangesFocus(true);
    // A plain text edit has no length limit of its own, so the excess is cut here: of 300
    // characters the last 44 go. setPlainText fires textChanged again, but the text is then 256
    // long and the inner call does nothing. The cursor is moved to the end because setPlainText
    // puts it back at the start.
    connect(memNotes, &QPlainTextEdit::textChanged, this, [this] {
        if (memNotes->toPlainText().size() > NotesLength) {
            memNotes->setPlainText(memNotes->toPlainText().left(NotesLength));
            memNotes->moveCursor(QTextCursor::End);
        }
    });
    personal->addRow(QStringLiteral("Common Name"), edtCommonName);
    personal->addRow(QStringLiteral("Username"), edtUserId);
    personal->addRow(QStringLiteral("Title"), edtTitle);
    personal->addRow(QStringLiteral("Notes"), memNotes);

    auto* address = new QFormLayout(tbsAddress);
    edtOrg = edit("edtOrg", QStringLiteral("Company/Organisation"), NameLength, &NameChars());
    edtOrgUnit = edit("edtOrgUnit", QStringLiteral("Department"), NameLength, &NameChars());
    edtStreetAddress = edit("edtStreetAddress", QStringLiteral("Address"), NameLength, &NameChars());
    edtPOBox = edit("edtPOBox", QStringLiteral("PO Box"), NameLength, &NameChars());
    edtPostalCode = edit("edtPostalCode", QStringLiteral("Postal code"), NameLength, &NameChars());
    edtPostalAdress = edit("edtPostalAdress", QStringLiteral("Town"), NameLength, &NameChars());
    edtCountry = edit("edtCountry", QStringLiteral("Country"), NameLength, &NameChars());
    address->addRow(QStringLiteral("Company/Organisation"), edtOrg);
    address->addRow(QStringLiteral("Department"), edtOrgUnit);
    address->addRow(QStringLiteral("Address"), edtStreetAddress);
    address->addRow(QStringLiteral("PO Box"), edtPOBox);
    address->addRow(QStringLiteral("Postal code"), edtPostalCode);
    address->addRow(QStringLiteral("Town"), edtPostalAdress);
    address->addRow(QStringLiteral("Country"), edtCountry);

    imgEntry = new QLabel(this);
    imgEntry->setObjectName(QStringLiteral("imgEntry"));
    imgEntry->setAlignment(Qt::AlignCenter);
    imgEntry->setMinimumSize(96, 96);
    imgEntry->setAccessibleName(QStringLiteral("Picture"));
    imgEntry->installEventFilter(this);
    btnSelectPicture = new QPushButton(QStringLiteral("P&icture..."), this);
    btnSelectPicture->setObjectName(QStringLiteral("btnSelectPicture"));
    connect(btnSelectPicture, &QPushButton::clicked, this, [this] { btnSelectPictureClick(); });

    auto* names = new QFormLayout;
    names->addRow(QStringLiteral("First name"), edtGivenName);
    names->addRow(QStringLiteral("Surname"), edtSurname);
    auto* picture = new QVBoxLayout;
    picture->addWidget(imgEntry, 1);
    picture->addWidget(btnSelectPicture);
    auto* left = new QVBoxLayout;
    left->addLayout(names);
    left->addWidget(pgcEntryAttr, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(picture);
    SetDefaultPicture();
    pgcEntryAttr->setCurrentWidget(tbsPhoneNo);
}

// Ties each number's widgets to its field name. TPhonebookCallFrm::EntryValues uses the same names
// as keys, so the two must change together. The radios are exclusive, so the order here does not
// decide which number is found.
std::array<TPhonebookEntryAttributeFrm::TNumber, 5> TPhonebookEntryAttributeFrm::Numbers() const
{
    return {TNumber{rbWork, lblWork, edtWork, lblShortWork, "telephoneNumber"},
            TNumber{rbMobile, lblMobile, edtMobile, lblShortMobile, "mobile"},
            TNumber{rbPager, lblPager, edtPager, lblShortPager, "pager"},
            TNumber{rbHome, lblHome, edtHomePhone, lblShortHome, "homePhone"},
            TNumber{rbExchange, lblExchange, edtExchange, lblShortExchange, "exchange"}};
}

// Puts an entry on view. In call mode it also chooses a number, starting from the radio that Clear
// noted in FLastRadio.
void TPhonebookEntryAttributeFrm::SetEntryValues(const TQxPhonebookEntry& Entry)
{
    edtGivenName->setText(Entry.GivenName());
    edtSurname->setText(Entry.SurName());
    FEntryId = Entry.EntryId();
    FPhonebookId = Entry.PhonebookId();
    const std::pair<QLineEdit*, QString> values[] = {{edtMobile, Entry.Mobile()},
                                                     {edtPager, Entry.Pager()},
                                                     {edtExchange, Entry.Exchange()},
                                                     {edtWork, Entry.TelephoneNo()},
                                                     {edtHomePhone, Entry.HomePhoneNo()}};
    for (const auto& [e, v] : values) {
        e->setText(v);
        // An empty number can't be chosen: its radio is disabled in both modes. Its edit is
        // disabled only in call mode, since in editing the user must be able to fill it in.
        for (const TNumber& n : Numbers())
            if (n.Edit == e)
                n.Radio->setEnabled(!v.isEmpty());
        e->setEnabled(!FInCallMode || !v.isEmpty());
    }
    edtFax->setText(Entry.FacsimilePhoneNo());
    edtEmail->setText(Entry.Mail());
    edtCommonName->setText(Entry.CommonName());
    edtUserId->setText(Entry.UserId());
    edtTitle->setText(Entry.Title());
    memNotes->setPlainText(Entry.Notes());
    edtOrg->setText(Entry.Org());
    edtOrgUnit->setText(Entry.OrgUnit());
    edtStreetAddress->setText(Entry.Street());
    edtPOBox->setText(Entry.POBox());
    edtPostalCode->setText(Entry.PostalCode());
    edtPostalAdress->setText(Entry.PostalAddress());
    edtCountry->setText(Entry.Country());
    // An empty photo counts as none. FEntryHasPhoto is set here because ShowPicture only shows the
    // picture and keeps the bytes.
    if (Entry.Photo() && !Entry.Photo()->isEmpty()) {
        ShowPicture(*Entry.Photo());
        FEntryHasPhoto = true;
    } else {
        SetDefaultPicture();
    }
    if (FInCallMode) {
        // The kind of number chosen last wins if this entry has it, otherwise the first enabled in
        // the order work, exchange, mobile, home, pager. Example: mobile was chosen and the new
        // entry has only work and home, so work is checked. If the entry has no number, this step
        // checks no radio.
        QRadioButton* chosen = FLastRadio && FLastRadio->isEnabled() ? FLastRadio : nullptr;
        for (QRadioButton* r : {rbWork, rbExchange, rbMobile, rbHome, rbPager})
            if (!chosen && r->isEnabled())
                chosen = r;
        if (chosen)
            chosen->setChecked(true);
    }
}

void TPhonebookEntryAttributeFrm::Clear()
{
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->clear();
    memNotes->clear();
    // Must be noted before the radios are unchecked below. If none is checked it becomes null, and
    // the next entry starts from the fixed order in SetEntryValues.
    FLastRadio = nullptr;
    for (const TNumber& n : Numbers())
        if (n.Radio->isChecked())
            FLastRadio = n.Radio;
    // Radio buttons of one parent are exclusive: unchecking needs the exclusivity off.
    for (const TNumber& n : Numbers()) {
        n.Radio->setAutoExclusive(false);
        n.Radio->setChecked(false);
        n.Radio->setAutoExclusive(true);
    }
    SetDefaultPicture();
    pgcEntryAttr->setCurrentWidget(tbsPhoneNo);
}

void TPhonebookEntryAttributeFrm::SetToCallFrom()
{
    FInCallMode = true;
    for (const TNumber& n : Numbers()) {
        n.Radio->setVisible(true);
        n.Radio->setEnabled(true);
    }
    // Gives a first choice, so that Clear has a kind of number to note before the first entry is
    // shown.
    rbWork->setChecked(true);
    btnSelectPicture->setVisible(false);
    // Disabled as well as hidden, because eventFilter asks isEnabled to decide whether a click on
    // the picture opens the file dialog.
    btnSelectPicture->setEnabled(false);
    // Tab skips these edits; focus in one of the five phone numbers chooses its radio, so tabbing
    // through them would change the choice. They stay writable, and a number altered by hand is
    // the one dialled.
    for (QLineEdit* e : {edtMobile, edtPager, edtExchange, edtWork, edtHomePhone, edtFax})
        e->setFocusPolicy(Qt::ClickFocus);
    for (QLineEdit* e : {edtEmail, edtCommonName, edtUserId, edtTitle, edtGivenName, edtSurname, edtOrg, edtOrgUnit,
                         edtStreetAddress, edtPOBox, edtPostalCode, edtPostalAdress, edtCountry})
        e->setReadOnly(true);
    memNotes->setEnabled(false);
    pgcEntryAttr->setCurrentWidget(tbsPhoneNo);
}

void TPhonebookEntryAttributeFrm::RadioChecked()
{
    for (const TNumber& n : Numbers()) {
        QFont f = n.Tag->font();
        f.setBold(n.Radio->isChecked());
        n.Tag->setFont(f);
    }
}

void TPhonebookEntryAttributeFrm::CheckIfEnabled(QRadioButton* Radio)
{
    // While editing, focus has no effect on the radios. A disabled radio belongs to an empty
    // number and must not be chosen.
    if (FInCallMode && Radio->isEnabled())
        Radio->setChecked(true);
}

bool TPhonebookEntryAttributeFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    // A click on the picture does the same as the picture button. Returning true ends the handling
    // of the click.
    if (Watched == imgEntry && Event->type() == QEvent::MouseButtonRelease && btnSelectPicture->isEnabled()) {
        btnSelectPictureClick();
        return true;
    }
    const bool entered = Event->type() == QEvent::FocusIn;
    const bool clicked = Event->type() == QEvent::MouseButtonRelease;
    // An edit counts when it gets the focus, however that came about. A label takes no focus, so
    // it counts on the release of the mouse button.
    if (entered || clicked)
        for (const TNumber& n : Numbers())
            if ((entered && Watched == n.Edit) || (clicked && Watched == n.Label))
                CheckIfEnabled(n.Radio);
    return QFrame::eventFilter(Watched, Event);
}

QString TPhonebookEntryAttributeFrm::GetSelectedPhoneNumber(bool AnalyzeNumber) const
{
    // With no radio checked, number and tag stay empty and go to DialledNumber like that. The tag
    // is the short text beside the edit, such as [M] for mobile.
    QString number, tag;
    for (const TNumber& n : Numbers())
        if (n.Radio->isChecked()) {
            number = n.Edit->text();
            tag = n.Tag->text();
            break;
        }
    return PhonebookAdminRules::DialledNumber(number, tag, edtCommonName->text(), AnalyzeNumber);
}

QString TPhonebookEntryAttributeFrm::GetSelectedPhoneNumberField() const
{
    for (const TNumber& n : Numbers())
        if (n.Radio->isChecked())
            return QLatin1String(n.Field);
    return QString();
}

void TPhonebookEntryAttributeFrm::SetDefaultPicture()
{
    imgEntry->setPixmap(FDefaultPicture);
    FPhotoBytes.clear();
    FEntryHasPhoto = false;
}

void TPhonebookEntryAttributeFrm::ShowPicture(const QByteArray& Bytes)
{
    QPixmap p;
    // A photo that does not decode shows the default picture (its bytes are kept as they are).
    if (!p.loadFromData(Bytes))
        p = FDefaultPicture;
    // Scaled for display only, keeping the proportions: 200 by 100 becomes 96 by 48. Photo() gives
    // the bytes as they were handed in.
    imgEntry->setPixmap(p.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    FPhotoBytes = Bytes;
}

void TPhonebookEntryAttributeFrm::btnSelectPictureClick()
{
    // The home folder to start in: the system's root drive means nothing here.
    const QString file = QFileDialog::getOpenFileName(this, QString(), QDir::homePath(),
                                                      QStringLiteral("JPEG (*.jpg *.jpeg);;GIF (*.gif)"), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    if (!file.isEmpty())
        LoadPictureFile(file);
}

// Takes a picture from a file and returns whether it did. When the file can't be opened or is too
// big, it tells the user and leaves the shown picture and its bytes as they were.
bool TPhonebookEntryAttributeFrm::LoadPictureFile(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowInformation(QString(), f.errorString());
        return false;
    }
    // Checked before anything is read; 8000 bytes still pass. The message adds 1 to the whole kB,
    // so 8001 bytes are reported as 9 kB and not as the permitted 8.
    if (f.size() > MaxPictureBytes) {
        ShowInformation(QString(), QStringLiteral("The picture is too big %1 kB, maximum size allowed is %2 kB.")
                                       .arg(f.size() / 1000 + 1)
                                       .arg(MaxPictureBytes / 1000));
        return false;
    }
    ShowPicture(f.readAll());
    FEntryHasPhoto = true;
    return true;
}

std::optional<QByteArray> TPhonebookEntryAttributeFrm::Photo() const
{
    // No value means no photo. A photo whose bytes do not decode is still returned, although the
    // default picture is on show.
    if (!FEntryHasPhoto)
        return std::nullopt;
    return FPhotoBytes;
}

// The accessors read the edits, so they give the user's changes and not the entry's stored values.
// The setters go through setText, which skips the character filter but cuts at the length limit.
QString TPhonebookEntryAttributeFrm::GivenName() const { return edtGivenName->text(); }
void TPhonebookEntryAttributeFrm::SetGivenName(const QString& V) { edtGivenName->setText(V); }
QString TPhonebookEntryAttributeFrm::Surname() const { return edtSurname->text(); }
void TPhonebookEntryAttributeFrm::SetSurname(const QString& V) { edtSurname->setText(V); }
QString TPhonebookEntryAttributeFrm::Mobile() const { return edtMobile->text(); }
void TPhonebookEntryAttributeFrm::SetMobile(const QString& V) { edtMobile->setText(V); }
QString TPhonebookEntryAttributeFrm::CommonName() const { return edtCommonName->text(); }
void TPhonebookEntryAttributeFrm::SetCommonName(const QString& V) { edtCommonName->setText(V); }
QString TPhonebookEntryAttributeFrm::UserId() const { return edtUserId->text(); }
void TPhonebookEntryAttributeFrm::SetUserId(const QString& V) { edtUserId->setText(V); }
QString TPhonebookEntryAttributeFrm::WorkPhone() const { return edtWork->text(); }
QString TPhonebookEntryAttributeFrm::Pager() const { return edtPager->text(); }
QString TPhonebookEntryAttributeFrm::Exchange() const { return edtExchange->text(); }
QString TPhonebookEntryAttributeFrm::HomePhone() const { return edtHomePhone->text(); }
QString TPhonebookEntryAttributeFrm::Fax() const { return edtFax->text(); }
QString TPhonebookEntryAttributeFrm::Email() const { return edtEmail->text(); }
QString TPhonebookEntryAttributeFrm::Notes() const { return memNotes->toPlainText(); }
QString TPhonebookEntryAttributeFrm::Title() const { return edtTitle->text(); }
QString TPhonebookEntryAttributeFrm::Org() const { return edtOrg->text(); }
QString TPhonebookEntryAttributeFrm::OrgUnit() const { return edtOrgUnit->text(); }
QString TPhonebookEntryAttributeFrm::StreetAddress() const { return edtStreetAddress->text(); }
QString TPhonebookEntryAttributeFrm::POBox() const { return edtPOBox->text(); }
QString TPhonebookEntryAttributeFrm::PostalCode() const { return edtPostalCode->text(); }
QString TPhonebookEntryAttributeFrm::PostalAddress() const { return edtPostalAdress->text(); }
QString TPhonebookEntryAttributeFrm::Country() const { return edtCountry->text(); }
