// The result grid's cells through the real panel against the simulated directory: what is drawn
// over a cell (secret struck out, web link underlined, the note of a presence comment, the match
// marks, the presence image), the hints, a click on a link, and the column menu and chooser.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "gui/grid/ColSelFormU.h"

#include "platform/shell/ShellU.h"

#include <QAction>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderCellsTestFile {

namespace
{

// The desktop: no peer opens links in a test, so the opener records them.
class RecordingOpener : public IShellOpener
{
public:
    bool Open(const QUrl& Url) override
    {
        Opened << Url;
        return true;
    }
    bool OpenWith(const QUrl&) override { return false; }
    QList<QUrl> Opened;
};

class FinderCells : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        FinderPanelOnServer::SetUp();
        ccsim::TCcPerson p{QStringLiteral("marvin"), QStringLiteral("m1003"), QString(), QString(), {}, {}, {}, {}};
        p.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Hanna")},
                        {QStringLiteral("sn"), QStringLiteral("Holm")},
                        {QStringLiteral("mobile"), QStringLiteral("0701234567")},
                        {QStringLiteral("secretFields"), QStringLiteral("mobile")},
                        {QStringLiteral("title"), QStringLiteral("WWW.holm.se/")},
                        {QStringLiteral("office"), QStringLiteral("http://intranet")},
                        {QStringLiteral("presenceId"), QStringLiteral("3")},
                        {QStringLiteral("presenceGuiDesc"), QStringLiteral("Lunch")},
                        {QStringLiteral("presenceComment"), QStringLiteral("Back at two")}};
        Directory.AddPerson(p);
        SetShellOpener(&Opener);
    }
    void TearDown() override
    {
        SetShellOpener(nullptr);
        FinderPanelOnServer::TearDown();
    }
    QAction* ColumnItem(const QString& Caption) const
    {
        for (QAction* a : Panel->miColumns->actions())
            if (a->text() == Caption)
                return a;
        return nullptr;
    }
    int Column(const QString& Caption) const
    {
        for (int c = 1; c < Panel->qxgPersons->Grid->ColCount(); ++c)
            if (Panel->qxgPersons->Captions(c) == Caption)
                return c;
        return -1;
    }
    QStringList Shown() const
    {
        QStringList out;
        for (const TQxObject* c : Panel->VisibleCols())
            out << c->GuiName();
        return out;
    }
    // The grid's menu pops up and the item is clicked.
    void ClickColumnItem(const QString& Caption)
    {
        Q_EMIT Panel->qxgPersons->pumGrid->aboutToShow();
        QAction* a = ColumnItem(Caption);
        ASSERT_NE(a, nullptr) << Caption.toStdString();
        ASSERT_TRUE(a->isEnabled()) << Caption.toStdString();
        a->trigger();
    }

    RecordingOpener Opener;
};

TEST_F(FinderCells, SecretLinkNoteAndMarksAreDrawnAndHinted)
{
    Panel->resize(900, 700);
    Panel->show();
    Search(QStringLiteral("Holm"));
    const int row = int(RowKeys().indexOf(QStringLiteral("5|m1003"))) + 1;
    ASSERT_GT(row, 0) << RowKeys().join(QLatin1Char(',')).toStdString();
    // The column menu adds Mobile, Title and Office at the current column.
    Panel->qxgPersons->Grid->SetCol(1);
    ClickColumnItem(QStringLiteral("Mobile"));
    ClickColumnItem(QStringLiteral("Title"));
    ClickColumnItem(QStringLiteral("Office"));
    EXPECT_EQ(Shown().mid(0, 3), (QStringList{QStringLiteral("Office"), QStringLiteral("Title"), QStringLiteral("Mobile")}));
    const int mobile = Column(QStringLiteral("Mobile")), title = Column(QStringLiteral("Title")),
              office = Column(QStringLiteral("Office")), status = Column(QStringLiteral("Status")),
              surname = Column(QStringLiteral("Surname")), given = Column(QStringLiteral("First name"));
    EXPECT_EQ(Panel->qxgPersons->Cells(mobile, row), QStringLiteral("0701234567"));
    EXPECT_TRUE(Panel->qxgPersons->Link(mobile)) << "phone columns are link columns";
    EXPECT_FALSE(Panel->qxgPersons->Link(title));

    const auto look = [&](int C) { return Panel->CellLook(C, row); };
    EXPECT_TRUE(look(mobile).StrikeOut);
    EXPECT_EQ(look(mobile).Style, 5);
    EXPECT_TRUE(look(title).Underline);
    EXPECT_FALSE(look(office).Underline) << "a link without a dot";
    EXPECT_FALSE(look(surname).StrikeOut);
    EXPECT_TRUE(look(status).Note);
    // "Holm" begins the surname; the given-name term matches nothing there.
    EXPECT_EQ(look(surname).Marks, (QList<TMarkSpan>{{0, 4}}));
    EXPECT_TRUE(look(given).Marks.isEmpty());
    EXPECT_GE(look(0).PresenceImage, 1);
    EXPECT_TRUE(Panel->ScreenReaderText(*Panel->RowPerson(row)).contains(QStringLiteral("X0701234567")));

    // The note's hint, and the Status text elsewhere only when it does not fit.
    Panel->qxgPersons->Grid->SetColWidths(status, 200);
    QRect cell = Panel->qxgPersons->Grid->CellRect(status, row);
    EXPECT_EQ(Panel->PersonCellHint(status, row, QPoint(cell.right() - 2, cell.top() + 2)),
              QStringLiteral("Comment:\r\n\"Back at two\""));
    EXPECT_EQ(Panel->PersonCellHint(status, row, QPoint(cell.left() + 2, cell.top() + 2)), QString());
    Panel->qxgPersons->Grid->SetColWidths(status, 20);
    cell = Panel->qxgPersons->Grid->CellRect(status, row);
    EXPECT_EQ(Panel->PersonCellHint(status, row, QPoint(cell.left() + 1, cell.top() + 16)), QStringLiteral("Lunch"));
    // The icon column's hint lists the values of fields not shown (the secret's too), not shown ones.
    const QString hint = Panel->PersonCellHint(0, row, QPoint()).value_or(QString());
    EXPECT_TRUE(hint.startsWith(Panel->RowPerson(row)->GetDisplayText())) << hint.toStdString();
    EXPECT_FALSE(hint.contains(QStringLiteral("0701234567"))) << hint.toStdString();
    EXPECT_FALSE(Panel->PersonCellHint(surname, row, QPoint()).has_value());

    // A left click on the link opens it without its "/"; on the plain "http://intranet" nothing.
    auto click = [&](int C) {
        const QRect r = Panel->qxgPersons->Grid->CellRect(C, row);
        QTest::mouseClick(Panel->qxgPersons->Grid->viewport(), Qt::LeftButton, {}, r.center());
    };
    click(office);
    EXPECT_TRUE(Opener.Opened.isEmpty());
    click(title);
    ASSERT_EQ(Opener.Opened.size(), 1);
    EXPECT_EQ(Opener.Opened[0].host(), QStringLiteral("www.holm.se"));
    EXPECT_EQ(Opener.Opened[0].scheme(), QStringLiteral("http"));
    EXPECT_TRUE(Opener.Opened[0].path().isEmpty());

    // Painting runs the finder's drawing: the presence image in column 0.
    QImage img(Panel->qxgPersons->Grid->viewport()->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    Panel->qxgPersons->Grid->viewport()->render(&img);
    const QRect icon = Panel->qxgPersons->Grid->CellRect(0, row);
    const QColor centre = img.pixelColor(icon.topLeft() + QPoint(8, 8));
    EXPECT_NE(centre, img.pixelColor(icon.topLeft() + QPoint(0, 0))) << "no presence image drawn";
}

TEST_F(FinderCells, TheColumnChooserAndTheLastColumn)
{
    Search(QStringLiteral("Holm"));
    const QStringList before = Shown();
    // Cancel keeps the shown columns.
    Panel->miColMoreClick();
    ASSERT_NE(Panel->ColumnChooser, nullptr);
    Panel->ColumnChooser->reject();
    EXPECT_EQ(Shown(), before);
    // Nothing chosen keeps them too (the grid needs a column).
    Panel->miColMoreClick();
    QListWidget* list = Panel->ColumnChooser->clbColumns;
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    Panel->ColumnChooser->done(TColSelForm::mrOk);
    EXPECT_EQ(Shown(), before);
    // Only Email: the chooser's choice; its menu item cannot be unchecked then.
    Panel->miColMoreClick();
    list = Panel->ColumnChooser->clbColumns;
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(list->item(i)->text() == QLatin1StringView("Email") ? Qt::Checked
                                                                                          : Qt::Unchecked);
    Panel->ColumnChooser->done(TColSelForm::mrOk);
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Email")});
    EXPECT_EQ(Panel->qxgPersons->Grid->ColCount(), 2);
    Q_EMIT Panel->qxgPersons->pumGrid->aboutToShow();
    EXPECT_TRUE(ColumnItem(QStringLiteral("Email"))->isChecked());
    EXPECT_FALSE(ColumnItem(QStringLiteral("Email"))->isEnabled());
    EXPECT_TRUE(ColumnItem(QStringLiteral("Surname"))->isEnabled());
    // A custom field without its configured name is never offered.
    EXPECT_EQ(ColumnItem(QStringLiteral("Custom field 4")), nullptr);
    EXPECT_FALSE(Panel->AllCols().isEmpty());
    for (const TQxObject* c : Panel->AllCols())
        EXPECT_FALSE(c->GuiName().isEmpty());
}

} // namespace

} // namespace UniFinderCellsTestFile
