#include "agent/gui/mailpanels/MailBasePanelU.h"

#include "agent/gui/mailpanels/ProgressBarExU.h"
#include "agent/gui/maincores/CurrentContactsCoreU.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "gui/typing/AutoCompleteEditU.h"
#include "gui/typing/ExRichEdit.h"

#include "agent/core/PeopleFinderU.h"
#include "agent/gui/writing/WritingHostU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/PersonU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxObjectListU.h"
#include "platform/shell/ShellU.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <optional>
#include <utility>

namespace
{

enum { PathRole = Qt::UserRole, FlagRole, SizeRole, TypeRole };

QWidget* Row(QWidget* Parent, QLabel*& Label, const QString& Text, QHBoxLayout** LayoutOut = nullptr)
{
    auto* row = new QWidget(Parent);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(2, 1, 2, 1);
    Label = new QLabel(Text, row);
    Label->setTextFormat(Qt::PlainText);
    Label->setFixedWidth(60);
    l->addWidget(Label);
    if (LayoutOut)
        *LayoutOut = l;
    return row;
}

// Entries an address field's list holds at most before a look-up adds nothing more.
constexpr int kLookupListMax = 21;
// "MailFont" / "Colour" of no colour.
constexpr qint64 kNoColour = 536870911;

QString MailFontValue(const QString& Name)
{
    IWritingHost* h = WritingHost();
    return h ? h->WritingCacheValue(QStringLiteral("MailFont"), Name) : QString();
}

// A layout that lays out nothing. While a mail's body goes into the editor its document has this
// one, so each insertion costs what it costs a document without a view; the editor's own layout
// then comes back and lays the whole body out in steps, from the top (what is shown first).
class TNoLayout : public QAbstractTextDocumentLayout
{
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

// The longest paragraph the editor is given. The editor lays a paragraph out whole, again at
// every change of its width, and one without a place to wrap costs it time growing much faster
// than its length (a 300 KB line took 11 s): a longer paragraph is broken, for the display
// only, at its last blank in the second half of the limit, else at the limit.
constexpr qsizetype kShownParagraph = 4000;
// The longest character the display keeps whole (a base and its combining marks, a pair, an
// emoji sequence), in code units: how far a break looks back for the start of the character it
// would fall in, and the most marks a base keeps in one paragraph. No character anyone writes is
// longer. Shaping a base with its marks takes time growing with the square of their number ("a"
// and 4,000 marks: 35 ms, again at every width change), so the rest of a longer run of marks goes
// on in the next paragraph.
constexpr qsizetype kLongestCharacter = 32;
// Characters without a width (combining marks, format and control characters) never fill a
// line, so a paragraph of them is one line however long, and the editor lays out as many lines
// as fill its first screens: all of a megabyte. A paragraph is broken where such characters
// outnumber the others eight to one by more than this many.
constexpr qsizetype kWidthlessExcess = 256;
constexpr qsizetype kWidthlessPerVisible = 8;

bool IsParagraphEnd(QChar C)
{
    return C == QLatin1Char('\n') || C == QLatin1Char('\r') || C == QChar::ParagraphSeparator;
}

enum class TShape { Visible, Widthless, Mark };

// What the code point of Text at At is (a pair's first half: the pair's).
TShape ShapeAt(QStringView Text, qsizetype At)
{
    const QChar c = Text[At];
    char32_t u = c.unicode();
    if (u >= 0x20 && u < 0x7F) // (most of most mail)
        return TShape::Visible;
    if (c.isHighSurrogate() && At + 1 < Text.size() && Text[At + 1].isLowSurrogate())
        u = QChar::surrogateToUcs4(c, Text[At + 1]);
    switch (QChar::category(u)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return TShape::Mark;
    case QChar::Other_Format: return TShape::Widthless;
    case QChar::Other_Control: return u == U'\t' ? TShape::Visible : TShape::Widthless;
    default: return TShape::Visible;
    }
}

qsizetype WeightOf(TShape Shape) { return Shape == TShape::Visible ? -kWidthlessPerVisible : 1; }

// The widthless characters of Text over the others (those weighed eight times).
qsizetype WidthlessWeight(QStringView Text)
{
    qsizetype w = 0;
    for (qsizetype i = 0; i < Text.size(); ++i)
        if (!(Text[i].isLowSurrogate() && i > 0 && Text[i - 1].isHighSurrogate()))
            w += WeightOf(ShapeAt(Text, i));
    return w;
}

// The marks a paragraph's text ends with, in code units.
qsizetype TrailingMarks(QStringView Text)
{
    qsizetype at = Text.size();
    while (at > 0) {
        const qsizetype from = at >= 2 && Text[at - 1].isLowSurrogate() && Text[at - 2].isHighSurrogate() ? at - 2 : at - 1;
        if (ShapeAt(Text, from) != TShape::Mark)
            break;
        at = from;
    }
    return Text.size() - at;
}

// The start of the character of Text at At, when it lies after Floor within reach; else At, or
// the start of the pair At falls in. Looks at a window of twice the reach around At, whatever
// the length of the text.
qsizetype CharacterStart(QStringView Text, qsizetype At, qsizetype Floor)
{
    const qsizetype from = std::max(Floor, At - kLongestCharacter);
    const qsizetype to = std::min(Text.size(), At + kLongestCharacter);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, Text.sliced(from, to - from));
    finder.setPosition(At - from);
    if (finder.isAtBoundary())
        return At;
    // (The window's own start is no character's start: it is where the looking stopped.)
    if (const qsizetype before = finder.toPreviousBoundary(); before > 0)
        return from + before;
    return Text[At].isLowSurrogate() && Text[At - 1].isHighSurrogate() ? At - 1 : At;
}

// Where a paragraph of Text that starts at From (before Text when negative: its start came
// earlier) and is longer than the limit is broken: within Text, at the start of a character
// (never inside a pair nor before a combining mark that belongs to a character within reach).
qsizetype DisplayBreak(QStringView Text, qsizetype From)
{
    const qsizetype end = From + kShownParagraph;
    const qsizetype floor = std::max<qsizetype>(From, 0);
    for (qsizetype i = end; i > std::max<qsizetype>(From + kShownParagraph / 2, 0); --i)
        if (Text[i - 1] == QLatin1Char(' ') || Text[i - 1] == QLatin1Char('\t'))
            return i < Text.size() ? CharacterStart(Text, i, floor) : i;
    return std::max<qsizetype>(end > floor && end < Text.size() ? CharacterStart(Text, end, floor) : end, 0);
}

// What a text continues: the paragraph before it (its length, the marks it ends with, its
// widthless weight).
struct TCarried {
    qsizetype Length = 0, Marks = 0, Weight = 0;
};

TCarried CarriedBy(QStringView Paragraph)
{
    return {Paragraph.size(), TrailingMarks(Paragraph), WidthlessWeight(Paragraph)};
}

// Where the display breaks Text, in one pass: a paragraph longer than the limit (DisplayBreak);
// a run of marks longer than the longest character after its base, before the first mark beyond
// it; and where widthless characters outweigh the others (at the start of the character there).
QList<qsizetype> DisplayBreaks(QStringView Text, const TCarried& Carried = {})
{
    constexpr qsizetype none = std::numeric_limits<qsizetype>::max();
    QList<qsizetype> cuts;
    qsizetype start = -Carried.Length;
    // Where the run of marks up to the present character began.
    qsizetype marks = Carried.Marks > 0 ? -Carried.Marks : none;
    qsizetype weight = Carried.Weight;
    // A break at Cut, the present character At after it.
    const auto breakAt = [&](qsizetype Cut, qsizetype At) {
        cuts << Cut;
        start = Cut;
        weight = WidthlessWeight(Text.sliced(Cut, At - Cut));
        if (marks != none)
            marks = std::max(marks, Cut);
    };
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (IsParagraphEnd(Text[i])) {
            start = i + 1;
            marks = none;
            weight = 0;
            continue;
        }
        if (Text[i].isLowSurrogate() && i > 0 && Text[i - 1].isHighSurrogate())
            continue; // a pair's second half: taken with the first
        if (i - start >= kShownParagraph)
            breakAt(DisplayBreak(Text, start), i);
        const TShape shape = ShapeAt(Text, i);
        if (shape != TShape::Mark)
            marks = none;
        else if (marks == none)
            marks = i;
        // (A run that began with its paragraph has no base in it.)
        if (shape == TShape::Mark && marks > start && i - marks >= kLongestCharacter)
            breakAt(i, i);
        else if (weight + WeightOf(shape) > kWidthlessExcess)
            breakAt(i > std::max<qsizetype>(start, 0) ? CharacterStart(Text, i, std::max<qsizetype>(start, 0)) : i, i);
        weight += WeightOf(shape);
    }
    return cuts;
}

// Text with a line break at each of the display's breaks (DisplayBreaks).
QString BrokenForDisplay(const QString& Text, const TCarried& Carried = {})
{
    const QList<qsizetype> cuts = DisplayBreaks(Text, Carried);
    if (cuts.isEmpty())
        return Text;
    QString out;
    out.reserve(Text.size() + cuts.size());
    qsizetype copied = 0;
    for (const qsizetype cut : cuts) {
        out += QStringView(Text).mid(copied, cut - copied);
        out += QLatin1Char('\n');
        copied = cut;
    }
    out += QStringView(Text).mid(copied);
    return out;
}

// The same for the paragraphs of a document (a body read as RTF), in one edit.
void BreakLongParagraphs(QTextDocument* Doc)
{
    QTextCursor c(Doc);
    bool editing = false;
    for (QTextBlock b = Doc->begin(); b.isValid(); b = b.next()) {
        if (b.length() - 1 <= kLongestCharacter) // too short for any break
            continue;
        const QString text = b.text();
        const QList<qsizetype> cuts = DisplayBreaks(text);
        if (cuts.isEmpty())
            continue;
        if (!std::exchange(editing, true))
            c.beginEditBlock();
        const int at = b.position();
        for (qsizetype k = cuts.size() - 1; k >= 0; --k) {
            c.setPosition(at + int(cuts[k]));
            c.insertBlock();
        }
        b = Doc->findBlock(at + int(text.size() + cuts.size()) - 1);
    }
    if (editing)
        c.endEditBlock();
}

QStringList AddressesOf(const QString& Text)
{
    QStringList r;
    for (const TMailAddressItem& a : ParseMailAddressList(Text))
        r << a.Text;
    return r;
}

} // namespace

TMailBasePanel::TMailBasePanel(TPanelManager* Owner, const QString& ClassName)
    : TBasePanel(Owner), FCore(std::make_unique<TMailPanelCore>(*this, ClassName))
{
    setMinimumHeight(369);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    auto* headers = new QWidget(pnlTop);
    auto* rows = new QVBoxLayout(headers);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    top->addWidget(headers, 1);

    pnlFrom = Row(headers, lblFrom, QStringLiteral("From"), &FFromLayout);
    QHBoxLayout* toLayout = nullptr;
    pnlTo = Row(headers, lblTo, QStringLiteral("To"), &toLayout);
    edtTo = new TAutoCompleteEdit(pnlTo);
    edtTo->setObjectName(QStringLiteral("edtTo"));
    btnCC = new QToolButton(pnlTo);
    btnCC->setObjectName(QStringLiteral("btnCC"));
    btnCC->setArrowType(Qt::DownArrow);
    toLayout->addWidget(edtTo, 1);
    toLayout->addWidget(btnCC);
    QHBoxLayout* ccLayout = nullptr;
    pnlCC = Row(headers, lblCC, QStringLiteral("Cc"), &ccLayout);
    edtCC = new TAutoCompleteEdit(pnlCC);
    edtCC->setObjectName(QStringLiteral("edtCC"));
    btnBCC = new QToolButton(pnlCC);
    btnBCC->setObjectName(QStringLiteral("btnBCC"));
    btnBCC->setArrowType(Qt::DownArrow);
    ccLayout->addWidget(edtCC, 1);
    ccLayout->addWidget(btnBCC);
    QHBoxLayout* bccLayout = nullptr;
    pnlBCC = Row(headers, lblBCC, QStringLiteral("Bcc"), &bccLayout);
    edtBCC = new TAutoCompleteEdit(pnlBCC);
    edtBCC->setObjectName(QStringLiteral("edtBCC"));
    bccLayout->addWidget(edtBCC, 1);
    QHBoxLayout* subjectLayout = nullptr;
    pnlSubject = Row(headers, lblSubject, QStringLiteral("Subject"), &subjectLayout);
    edtSubject = new QLineEdit(pnlSubject);
    edtSubject->setObjectName(QStringLiteral("edtSubject"));
    subjectLayout->addWidget(edtSubject, 1);
    for (QWidget* w : {pnlFrom, pnlTo, pnlCC, pnlBCC, pnlSubject})
        rows->addWidget(w);
    pnlCC->hide();
    pnlBCC->hide();
    // A screen reader names each field by its row's label.
    lblTo->setBuddy(edtTo);
    lblCC->setBuddy(edtCC);
    lblBCC->setBuddy(edtBCC);
    lblSubject->setBuddy(edtSubject);
    connect(btnCC, &QToolButton::clicked, this, [this] {
        SetRowShown(pnlCC, pnlCC->isHidden());
        btnCC->setArrowType(pnlCC->isHidden() ? Qt::DownArrow : Qt::UpArrow);
    });
    connect(btnBCC, &QToolButton::clicked, this, [this] {
        SetRowShown(pnlBCC, pnlBCC->isHidden());
        btnBCC->setArrowType(pnlBCC->isHidden() ? Qt::DownArrow : Qt::UpArrow);
    });
    NameRowButtons();

    CreateAttachmentList();
    lvAttachments->viewport()->installEventFilter(this);
    pumAttachment = new QMenu(lvAttachments);
    pumAttachment->setObjectName(QStringLiteral("pumAttachment"));
    miSaveAtt = pumAttachment->addAction(QStringLiteral("Save"), this, [this] { SaveSelectedAttachments(); });
    miSaveAtt->setObjectName(QStringLiteral("miSaveAtt"));
    miOpenAtt = pumAttachment->addAction(QStringLiteral("Open"), this,
                                         [this] { OpenSelectedAttachments(miOpenAtt->data().toInt() != 0); });
    miOpenAtt->setObjectName(QStringLiteral("miOpenAtt"));
    CreateViewMenu();
    lvAttachments->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvAttachments, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        PrepareAttachmentMenu(QApplication::keyboardModifiers());
        pumAttachment->popup(lvAttachments->viewport()->mapToGlobal(At));
    });
    FSavePath = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (FSavePath.isEmpty() || !QFileInfo(FSavePath).isDir())
        FSavePath = QDir::homePath();
    main->addWidget(pnlTop);

    pnlBody = new QWidget(this);
    FBodyLayout = new QVBoxLayout(pnlBody);
    FBodyLayout->setContentsMargins(0, 0, 0, 0);
    FBodyLayout->setSpacing(0);
    LoadProgress = new TProgressBarEx(pnlBody);
    LoadProgress->setObjectName(QStringLiteral("LoadProgress"));
    LoadProgress->SetCaption(QStringLiteral("Downloading mail..."));
    LoadProgress->hide();
    FBodyLayout->addWidget(LoadProgress);
    FEditor = new TExRichEdit(pnlBody);
    FEditor->setObjectName(QStringLiteral("FEditor"));
    FEditor->setAccessibleName(QStringLiteral("Mail text"));
    FBodyLayout->addWidget(FEditor, 1);
    // The fonts a mail may use: the scalable families, "@" (vertical) names left out.
    for (const QString& f : QFontDatabase::families())
        if (!f.startsWith(QLatin1Char('@')) && QFontDatabase::isScalable(f))
            FFonts << f;
    FFonts.sort(Qt::CaseInsensitive);
    // The default font ("MailFont"): a name the system has, a size other than 0, a colour.
    if (const QString face = MailFontValue(QStringLiteral("Name")); !face.isEmpty() && FFonts.contains(face))
        FEditor->DefAttributes().SetName(face);
    bool sized = false;
    if (const int size = MailFontValue(QStringLiteral("Size")).toInt(&sized); sized && size > 0)
        FEditor->DefAttributes().SetSize(size);
    bool coloured = false;
    const qint64 colour = MailFontValue(QStringLiteral("Colour")).toLongLong(&coloured);
    if (coloured && colour != kNoColour && colour >= 0 && colour <= 0xFFFFFF)
        FEditor->DefAttributes().SetColor(QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF)));
    for (TAutoCompleteEdit* e : {edtTo, edtCC, edtBCC})
        UseAddressLookup(e);
    main->addWidget(pnlBody, 1);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    FButtonLayout = new QHBoxLayout(pnlButtons);
    FButtonLayout->setContentsMargins(2, 2, 2, 2);
    main->addWidget(pnlButtons);
    CreateEditMenu();
}

TMailBasePanel::~TMailBasePanel() = default;

void TMailBasePanel::OnCreate()
{
    TBasePanel::OnCreate();
    SetDesiredHeight(TAgentRegistry().GetSupportFunctionDesiredHeight(Name()));
}

void TMailBasePanel::OnDestroy()
{
    // The panel's folder (attachments, "mime.eml", "original.html") goes with it.
    FCore->ClearMail();
    // With "auto_min_supfunc" on the height is not remembered. (Nothing is written for 0: the
    // store reads a missing height as 0.)
    IAgentSessionFacts* facts = AgentSessionFacts();
    const bool fitted = facts && facts->ClientConfiguration(QStringLiteral("auto_min_supfunc")) == QLatin1String("on");
    if (!fitted && DesiredHeight() != 0)
        TAgentRegistry().SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
    TBasePanel::OnDestroy();
}

void TMailBasePanel::UseAddressLookup(TAutoCompleteEdit* Edit)
{
    // The people finder knows the field by its address as text: a field that goes cancels its
    // searches first (the edit raises the cancel as it is destroyed), so no reply finds another.
    const QString enquirer = QString::number(quintptr(Edit));
    Edit->UseExternalSource([this](QObject* Sender, const QString& Text) {
        if (auto* e = qobject_cast<TAutoCompleteEdit*>(Sender))
            AddressLookup(e, Text);
    }, [enquirer] { PeopleFinder().CancelSearch(enquirer); }, 200);
}

void TMailBasePanel::AddressLookup(TAutoCompleteEdit* Edit, const QString& Text)
{
    if (Edit->ListLength() > kLookupListMax)
        return;
    QStringList extra;
    for (const QString& a : FXAddressList) {
        if (Edit->ListLength() + extra.size() > kLookupListMax)
            break;
        if (a.contains(Text, Qt::CaseInsensitive))
            extra << a;
    }
    if (!extra.isEmpty())
        Edit->AddToList(extra);
    const QString enquirer = QString::number(quintptr(Edit));
    QPointer<TAutoCompleteEdit> edit(Edit);
    TPeopleFinder& finder = PeopleFinder();
    finder.CancelSearch(enquirer);
    try {
        finder.FindEmailAddresses(enquirer,
                                  [edit](const QString&, TQxObjectList& Persons, TPersonDataSource, const QString&,
                                         bool, bool, int) {
                                      // A field that went, or that the agent has left, takes no more.
                                      if (!edit || !edit->hasFocus() || edit->ListLength() > kLookupListMax)
                                          return;
                                      QStringList mails;
                                      for (int i = 0; i < Persons.Count(); ++i)
                                          if (auto* p = dynamic_cast<TPerson*>(Persons.Objects(i)); p && !p->Mail().isEmpty())
                                              mails << p->Mail();
                                      if (!mails.isEmpty())
                                          edit->AddToList(mails);
                                  },
                                  Text);
    } catch (const Exception& e) {
        Log(TLogType::Error, QString::fromLatin1(metaObject()->className()), QStringLiteral("AddressLookup"), e.Message());
    }
}

void TMailBasePanel::SetCaption(const QString& Value)
{
    TBasePanel::SetCaption(Value);
}

void TMailBasePanel::SetMailContactID(int Value)
{
    if (Value == FContactID)
        return;
    FCore->ClearMail();
    FContactID = Value;
}

QString TMailBasePanel::MailSubject() const
{
    return edtSubject->text();
}
QString TMailBasePanel::RecipientText() const
{
    return edtTo->text();
}
void TMailBasePanel::SetRecipientText(const QString& Value)
{
    edtTo->setText(Value);
    edtTo->setCursorPosition(0); // a long text shows its start
}
QString TMailBasePanel::CCText() const
{
    return pnlCC->isHidden() ? QString() : edtCC->text();
}
QString TMailBasePanel::BCCText() const
{
    return pnlBCC->isHidden() ? QString() : edtBCC->text();
}

void TMailBasePanel::SetLoadingState(bool Value)
{
    FLoading = Value;
    if (!Value)
        LoadProgress->hide();
    UpdateButtonRow();
}

void TMailBasePanel::SetReadOnlyState(bool Value)
{
    FReadOnly = Value;
    UpdateButtonRow();
    // The paper clip is greyed while read-only.
    sptAttachment->update();
}

void TMailBasePanel::UpdateButtonRow()
{
    pnlButtons->setVisible(!FReadOnly && !FLoading);
}

void TMailBasePanel::SetAttachmentMode(TAttMode Value)
{
    if (Value == FAttMode)
        return;
    FAttMode = Value;
    UpdateAttachmentView();
}

QString TMailBasePanel::ReplyAddress() const
{
    return !FCore->FReplyTo.isEmpty() ? FCore->FReplyTo : FCore->FFrom;
}

QStringList TMailBasePanel::RecipientsTo() const
{
    return AddressesOf(edtTo->text());
}
QStringList TMailBasePanel::RecipientsCc() const
{
    return AddressesOf(CCText());
}
QStringList TMailBasePanel::RecipientsBcc() const
{
    return AddressesOf(BCCText());
}

void TMailBasePanel::SetAddressHistory(TMailAddrHistory* History)
{
    FHistory = History;
    for (TAutoCompleteEdit* e : {edtTo, edtCC, edtBCC})
        e->SetHistory(History);
}

QByteArray TMailBasePanel::BodyRTF() const
{
    return FEditor->RTF();
}
QString TMailBasePanel::BodyText() const
{
    return FEditor->toPlainText();
}

void TMailBasePanel::ActivateContact()
{
    if (FContactID > 0)
        ActivateMailContact(FContactID);
}

void TMailBasePanel::UpdateLayout()
{
    pnlTop->adjustSize();
}

void TMailBasePanel::SetRowShown(QWidget* Row, bool Shown)
{
    Row->setVisible(Shown);
    // A Bcc row shows under a shown Cc row.
    if (Row == pnlBCC && Shown)
        pnlCC->show();
    NameRowButtons();
    UpdateLayout();
}

void TMailBasePanel::NameRowButtons()
{
    // The arrows read as what they do.
    btnCC->setAccessibleName(pnlCC->isHidden() ? QStringLiteral("Show Cc") : QStringLiteral("Hide Cc"));
    btnBCC->setAccessibleName(pnlBCC->isHidden() ? QStringLiteral("Show Bcc") : QStringLiteral("Hide Bcc"));
}

QString TMailBasePanel::AttachmentPath(int Item) const
{
    QListWidgetItem* i = lvAttachments->item(Item);
    return i ? i->data(PathRole).toString() : QString();
}

QString TMailBasePanel::AttachmentCaption(int Item) const
{
    QListWidgetItem* i = lvAttachments->item(Item);
    return i ? i->text() : QString();
}

QString TMailBasePanel::AttachmentFlag(int Item) const
{
    QListWidgetItem* i = lvAttachments->item(Item);
    return i ? i->data(FlagRole).toString() : QString();
}

// ---- IMailPanelView -----------------------------------------------------------------------------

void TMailBasePanel::SetSubject(const QString& Text)
{
    edtSubject->setText(Text);
    edtSubject->setCursorPosition(0); // a long text shows its start
}

void TMailBasePanel::SetCc(const QString& Text)
{
    edtCC->setText(Text);
    edtCC->setCursorPosition(0); // a long text shows its start
    SetRowShown(pnlCC, !Text.isEmpty() || !pnlBCC->isHidden());
    btnCC->setArrowType(pnlCC->isHidden() ? Qt::DownArrow : Qt::UpArrow);
}

void TMailBasePanel::SetBcc(const QString& Text)
{
    edtBCC->setText(Text);
    edtBCC->setCursorPosition(0); // a long text shows its start
    SetRowShown(pnlBCC, !Text.isEmpty());
    btnBCC->setArrowType(pnlBCC->isHidden() ? Qt::DownArrow : Qt::UpArrow);
}

void TMailBasePanel::SetFromHint(const QString& Text)
{
    pnlFrom->setToolTip(PlainToolTip(Text));
}

QStringList TMailBasePanel::AddressHistory() const
{
    QStringList r;
    if (FHistory)
        for (int i = 0; i < FHistory->Count(); ++i)
            r << FHistory->GetItemText(i);
    return r;
}

void TMailBasePanel::AddToAddressHistory(const QString& Text)
{
    if (FHistory && !Text.trimmed().isEmpty())
        FHistory->Add(Text.trimmed());
}

void TMailBasePanel::ClearAttachments()
{
    lvAttachments->clear();
    UpdateAttachmentView();
}

int TMailBasePanel::AddAttachment(const QString& Path)
{
    auto* item = new QListWidgetItem(QFileInfo(Path).fileName(), lvAttachments);
    item->setData(PathRole, Path);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(Path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    item->setIcon(icon);
    item->setData(TypeRole, type.comment());
    item->setData(SizeRole, qint64(-1));
    const int row = lvAttachments->row(item);
    item->setToolTip(AttachmentTip(row));
    // The new item is the focused one; the list opens up to show it.
    lvAttachments->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    if (FAttMode != amHide)
        WidenAttachments();
    return row;
}

void TMailBasePanel::SetAttachmentFlag(int Item, const QString& Flag)
{
    if (QListWidgetItem* i = lvAttachments->item(Item))
        i->setData(FlagRole, Flag);
}

void TMailBasePanel::SetAttachmentCaption(int Item, const QString& Caption)
{
    if (QListWidgetItem* i = lvAttachments->item(Item))
        i->setText(Caption);
}

void TMailBasePanel::SetAttachmentMailPicture(int Item)
{
    if (QListWidgetItem* i = lvAttachments->item(Item))
        i->setIcon(QIcon::fromTheme(QStringLiteral("message-rfc822"),
                                    QIcon::fromTheme(QStringLiteral("mail-message"))));
}

void TMailBasePanel::SetAttachmentPath(int Item, const QString& Path)
{
    if (QListWidgetItem* i = lvAttachments->item(Item)) {
        i->setData(PathRole, Path);
        i->setToolTip(AttachmentTip(Item));
    }
}

void TMailBasePanel::SetAttachmentSize(int Item, qint64 Size)
{
    if (QListWidgetItem* i = lvAttachments->item(Item)) {
        i->setData(SizeRole, Size);
        i->setToolTip(AttachmentTip(Item));
    }
}

void TMailBasePanel::RemoveAttachment(int Item)
{
    delete lvAttachments->takeItem(Item);
}

void TMailBasePanel::UpdateAttachmentView()
{
    FHideAtt = false;
    // The reader's list: shown and widened when there is something to list and it may be listed.
    const bool shown = FAttMode != amHide && lvAttachments->count() > 0;
    sptAttachment->setVisible(shown);
    lvAttachments->setVisible(shown);
    if (shown)
        WidenAttachments();
}

void TMailBasePanel::SetWaitCursor(bool On)
{
    if (On)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TMailBasePanel::SetMailFormat(TMailFormat Format)
{
    FCore->FFormat = Format;
    const bool plain = Format == mfPlainText;
    FEditor->SetPlainText(plain);
    if (!plain)
        return;
    // Plain text: every format of the whole text back to the default, the selection kept.
    QTextCursor keep = FEditor->textCursor();
    QTextCursor all(FEditor->document());
    all.select(QTextCursor::Document);
    all.setCharFormat(QTextCharFormat());
    all.setBlockFormat(QTextBlockFormat());
    for (QTextBlock b = FEditor->document()->begin(); b.isValid(); b = b.next())
        if (b.textList())
            b.textList()->remove(b);
    FEditor->setTextCursor(keep);
    FEditor->setCurrentCharFormat(QTextCharFormat());
}

void TMailBasePanel::ClearEditor()
{
    FEditor->clear();
}

void TMailBasePanel::SuspendUpdates()
{
    if (FSuspended++ > 0)
        return;
    FEditor->setUpdatesEnabled(false);
    QTextDocument* doc = FEditor->document();
    doc->setDocumentLayout(new TNoLayout(doc));
}

void TMailBasePanel::ResumeUpdates()
{
    if (FSuspended == 0 || --FSuspended > 0)
        return;
    QTextDocument* doc = FEditor->document();
    if (std::exchange(FRtfInserted, false))
        BreakLongParagraphs(doc);
    // The editor's own layout again (made as the editor asks for it): the body laid out whole
    // in steps, the top first.
    doc->setDocumentLayout(nullptr);
    doc->documentLayout()->setPaintDevice(FEditor->viewport());
    FEditor->setUpdatesEnabled(true);
}

void TMailBasePanel::InsertPlainText(const QString& Text)
{
    FEditor->textCursor().insertText(FShownOnly ? BrokenForDisplay(Text) : Text);
}

void TMailBasePanel::AppendPlainText(const QString& Text)
{
    QTextCursor c(FEditor->document());
    c.movePosition(QTextCursor::End);
    if (!FShownOnly) {
        c.insertText(Text);
        return;
    }
    c.insertText(BrokenForDisplay(Text, CarriedBy(c.block().text())));
}

void TMailBasePanel::InsertRtf(const QByteArray& Rtf)
{
    FEditor->PutRTFSelection(Rtf);
    if (!FShownOnly)
        return;
    if (FSuspended > 0)
        FRtfInserted = true;
    else
        BreakLongParagraphs(FEditor->document());
}

bool TMailBasePanel::IsRichText() const
{
    return !FEditor->PlainText();
}

void TMailBasePanel::MarkReferences(const TReferenceFinder& Finder)
{
    // Every "[name]" the finder finds, in one pass over the text: the brackets silver and bold,
    // the name italic in blue.
    QTextCharFormat bracket;
    bracket.setForeground(QColor(192, 192, 192));
    bracket.setFontWeight(QFont::Bold);
    // (Given over the bracket's look, which the whole reference takes first: two steps a
    // reference.)
    QTextCharFormat name;
    name.setForeground(QColor(64, 128, 255));
    name.setFontItalic(true);
    name.setFontWeight(QFont::Normal);
    QTextDocument* doc = FEditor->document();
    QTextCursor c(doc);
    c.beginEditBlock();
    const auto mark = [&c](int From, int To, const QTextCharFormat& Format) {
        c.setPosition(From);
        c.setPosition(To, QTextCursor::KeepAnchor);
        c.mergeCharFormat(Format);
    };
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const int at = b.position();
        Finder.Find(b.text(), [&](qsizetype Start, qsizetype Length) {
            const int start = at + int(Start), end = start + int(Length);
            mark(start, end, bracket);
            mark(start + 1, end - 1, name);
        });
    }
    c.endEditBlock();
}

void TMailBasePanel::CaretToStart()
{
    // A new cursor at the start: moving the caret from the end would lay the text out up to it.
    FEditor->setTextCursor(QTextCursor(FEditor->document()));
}

// ---- attachments -------------------------------------------------------------------------------

qint64 TMailBasePanel::MaxSumAttachmentSize() const
{
    int mb = 5;
    if (IAgentSessionFacts* f = AgentSessionFacts()) {
        bool ok = false;
        const int v =
            f->ClientConfiguration(QStringLiteral("emailMaxAttachMBytes")).value_or(QString()).toInt(&ok);
        if (ok)
            mb = v;
    }
    return qint64(mb) * 1048576;
}

QString TMailBasePanel::SizeText(qint64 Bytes)
{
    if (Bytes < 0)
        return {};
    const QLocale l;
    const QString plain = l.toString(Bytes) + QStringLiteral(" byte");
    if (Bytes < 1024)
        return plain;
    double v = double(Bytes);
    int n = 0;
    while (v >= 1024 && n < 4) {
        v /= 1024;
        ++n;
    }
    static const char* const Prefix[] = {"", "k", "M", "G", "T"};
    return QStringLiteral("%1 %2byte (%3)").arg(l.toString(v, 'f', 3), QLatin1String(Prefix[n]), plain);
}

int TMailBasePanel::AddAttachmentFile(const QString& FileName, bool CheckSize)
{
    const QFileInfo info(FileName);
    if (CheckSize) {
        const qint64 limit = MaxSumAttachmentSize();
        if (!info.isFile() || info.size() > limit)
            return -1;
        qint64 total = info.size();
        for (int i = lvAttachments->count() - 1; i >= 0; --i) {
            const QFileInfo f(AttachmentPath(i));
            total += f.exists() ? f.size() : -1;
            if (total > limit)
                return -1;
        }
    }
    for (int i = 0; i < lvAttachments->count(); ++i)
        if (AttachmentPath(i).compare(FileName, Qt::CaseInsensitive) == 0)
            return i;
    QString path = FileName;
    if (info.isFile()) {
        const QString folder = FCore->TempFolder();
        if (!folder.isEmpty() && info.absolutePath().compare(folder, Qt::CaseInsensitive) != 0) {
            QFile f(FileName);
            if (f.open(QIODevice::ReadOnly)) {
                const QString copy = FCore->WriteFreeFile(info.fileName(), f.readAll());
                if (!copy.isEmpty())
                    path = copy;
            }
        }
    }
    const int item = AddAttachment(path);
    SetAttachmentCaption(item, info.fileName());
    SetAttachmentSize(item, info.isFile() ? info.size() : -1);
    UpdateAttachmentView();
    return item;
}

void TMailBasePanel::ReportRefused(const QStringList& Files)
{
    if (Files.isEmpty())
        return;
    QString names;
    for (const QString& f : Files)
        names += f + QStringLiteral("\r\n");
    QxDialogs().ShowInfo(
        QStringLiteral("Failed to attach:\r\n%1\r\nMax total attachments payload is %2 Mbytes")
            .arg(names, QString::number(double(MaxSumAttachmentSize()) / 1048576, 'g', 2)));
}

// ---- the attachment menu, opening, saving and dragging out ---------------------------------------

namespace
{

TMailFileChoices& FileChoices()
{
    static TMailFileChoices choices;
    return choices;
}

} // namespace

QString MailSafeFileName(const QString& Caption)
{
    QString name;
    for (QChar c : Caption)
        if (c.unicode() >= 0x20 && c != QLatin1Char('/') && c != QLatin1Char('\\'))
            name += c;
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("attachment");
    return name;
}

std::unique_ptr<ISaveDialog> MailSaveDialog()
{
    return FileChoices().SaveDialog ? FileChoices().SaveDialog() : CreateQtSaveDialog();
}

QStringList MailOpenFiles(QWidget* Parent)
{
    return FileChoices().OpenFiles ? FileChoices().OpenFiles() : QFileDialog::getOpenFileNames(Parent);
}

namespace
{

// Copies From into Folder under Name, else under the first free "Name (n).ext"; made exclusively.
// The path written, empty when it failed.
QString CopyToFreeName(const QString& From, const QString& Folder, const QString& Name)
{
    QFile in(From);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? Name.left(dot) : Name;
    const QString ext = dot > 0 ? Name.mid(dot) : QString();
    for (int n = 0; n < 10000; ++n) {
        const QString path =
            Folder + QLatin1Char('/') + (n == 0 ? Name : base + QStringLiteral(" (%1)").arg(n) + ext);
        if (TMailPanelCore::WriteExclusiveFile(path, bytes, false))
            return path;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace

void SetMailFileChoices(TMailFileChoices Choices)
{
    FileChoices() = std::move(Choices);
}

QString TMailBasePanel::AttachmentTip(int Item) const
{
    QListWidgetItem* i = lvAttachments->item(Item);
    if (!i)
        return {};
    QStringList lines;
    for (const QString& l : {i->data(TypeRole).toString(), SizeText(i->data(SizeRole).toLongLong()),
                             i->data(PathRole).toString()})
        if (!l.isEmpty())
            lines << l;
    return PlainToolTip(lines.join(QLatin1Char('\n')));
}

void TMailBasePanel::PrepareAttachmentMenu(Qt::KeyboardModifiers Modifiers)
{
    const bool selected = !lvAttachments->selectedItems().isEmpty();
    miSaveAtt->setEnabled(selected && FAttMode >= amCanSave);
    miOpenAtt->setEnabled(selected && FAttMode >= amCanOpenWarned);
    const bool with = Modifiers & Qt::ControlModifier;
    miOpenAtt->setText(with ? QStringLiteral("Open with...") : QStringLiteral("Open"));
    miOpenAtt->setData(with ? 1 : 0);
}

void TMailBasePanel::OpenSelectedAttachments(bool ChooseProgram)
{
    if (FAttMode < amCanOpenWarned)
        return;
    const QList<QListWidgetItem*> items = lvAttachments->selectedItems();
    if (items.isEmpty())
        return;
    if (FAttMode == amCanOpenWarned &&
        !QxDialogs().AskYesNo(QStringLiteral(
            "Opening attachments can be harmful to your computer,\r\nare you sure you want to do this?")))
        return;
    QList<int> rows;
    for (QListWidgetItem* i : items)
        rows << lvAttachments->row(i);
    std::sort(rows.begin(), rows.end());
    QStringList files;
    QPointer<TMailBasePanel> self(this);
    const int contact = FContactID;
    for (int r : rows) {
        const QString path = AttachmentPath(r);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        if (AttachmentFlag(r).contains(QLatin1Char('M')) && FOnOpenMail)
            FOnOpenMail(path, contact);
        else
            files << path;
        if (!self)
            return;
    }
    QString failures;
    for (const QString& f : files)
        if (!ShellOpenFile(f, ChooseProgram))
            failures += QStringLiteral("\r\nCould not open \"%1\"").arg(QFileInfo(f).fileName());
    if (!failures.isEmpty())
        QxDialogs().ShowInfo(QStringLiteral("Information") + failures);
}

void TMailBasePanel::SaveSelectedAttachments()
{
    if (lvAttachments->count() == 0 || FAttMode < amCanSave)
        return;
    QList<int> rows;
    for (QListWidgetItem* i : lvAttachments->selectedItems())
        rows << lvAttachments->row(i);
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty())
        return;
    if (rows.size() < 2) {
        const QString caption = MailSafeFileName(AttachmentCaption(rows.front()));
        const QString title = QStringLiteral("Save \"%1\" as...").arg(caption);
        const QString suggested = FSavePath + QLatin1Char('/') + caption;
        const QString chosen = FileChoices().SaveFile
                                   ? FileChoices().SaveFile(title, suggested)
                                   : QFileDialog::getSaveFileName(this, title, suggested, QString(), nullptr,
                                                                  QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty())
            return;
        const QFileInfo info(chosen);
        FSavePath = info.absolutePath();
        SaveAttachmentsTo(rows, FSavePath, info.fileName(), false);
        return;
    }
    const QString folder = FileChoices().Folder ? FileChoices().Folder(FSavePath)
                                                : QFileDialog::getExistingDirectory(this, QString(), FSavePath);
    if (folder.isEmpty())
        return;
    FSavePath = folder;
    SaveAttachmentsTo(rows, folder, QString(), true);
}

void TMailBasePanel::SaveAttachmentsTo(const QList<int>& Items, const QString& Folder, const QString& Name,
                                       bool Several)
{
    std::optional<IQxDialogs::TAnswer> toAll;
    for (int r : Items) {
        const QString from = AttachmentPath(r);
        if (from.isEmpty())
            continue;
        QString name = Name.isEmpty() ? MailSafeFileName(AttachmentCaption(r)) : MailSafeFileName(Name);
        // An e-mail message is saved as ".eml".
        if (AttachmentFlag(r).contains(QLatin1Char('M'))) {
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            name = (dot > 0 ? name.left(dot) : name) + QStringLiteral(".eml");
        }
        const QString target = Folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(target)) {
            IQxDialogs::TAnswer answer;
            if (toAll) {
                answer = *toAll;
            } else {
                const QString question = QStringLiteral("Overwrite existing file \"%1\"?").arg(target);
                answer = Several ? QxDialogs().AskYesNoAll(question)
                                 : (QxDialogs().AskYesNo(question) ? IQxDialogs::anYes : IQxDialogs::anNo);
                if (answer == IQxDialogs::anYesToAll || answer == IQxDialogs::anNoToAll)
                    toAll = answer;
            }
            if (answer == IQxDialogs::anYes || answer == IQxDialogs::anYesToAll)
                QFile::remove(target);
        }
        if (CopyToFreeName(from, Folder, name).isEmpty())
            QxDialogs().ShowInfo(QStringLiteral("Failed to save \"%1\"").arg(target));
    }
}

QMimeData* TMailBasePanel::AttachmentDragData() const
{
    QList<QUrl> urls;
    const QString folder = FCore->TempFolder();
    for (QListWidgetItem* i : lvAttachments->selectedItems()) {
        // The files are the panel's own copies, looked up by name in its folder.
        const QString path = folder + QLatin1Char('/') + QFileInfo(i->data(PathRole).toString()).fileName();
        if (!folder.isEmpty() && QFileInfo(path).isFile())
            urls << QUrl::fromLocalFile(path);
    }
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

bool TMailBasePanel::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == lvAttachments && Event->type() == QEvent::FocusIn)
        AttachmentsFocusIn();
    else if (Watched == lvAttachments && Event->type() == QEvent::FocusOut)
        AttachmentsFocusOut();
    else if (Watched == pnlTop && Event->type() == QEvent::Resize)
        HeaderResized();
    if (Watched == lvAttachments->viewport()) {
        switch (Event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(Event);
            FMouseDown = e->button() == Qt::LeftButton;
            FMouse = e->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(Event);
            const QPoint d = e->position().toPoint() - FMouse;
            if (FMouseDown && (e->buttons() & Qt::LeftButton) && (std::abs(d.x()) >= 5 || std::abs(d.y()) >= 5)) {
                FMouseDown = false;
                if (QMimeData* data = AttachmentDragData()) {
                    auto* drag = new QDrag(this);
                    drag->setMimeData(data);
                    drag->exec(Qt::CopyAction, Qt::CopyAction);
                    return true;
                }
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            FMouseDown = false;
            break;
        default:
            break;
        }
    }
    return TBasePanel::eventFilter(Watched, Event);
}
