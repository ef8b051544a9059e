#pragma once
// What the smart box and the speed box share in their drop-down lists: the entry rows (text,
// match, pinned state, icon), their drawing with the matched characters underlined and the
// favourite picture beside pinned entries, the list width that shows every entry whole, and the
// edit's length limit for an entry that is stored escaped.

#include <QIcon>
#include <QPixmap>
#include <QStyledItemDelegate>

class QListWidget;
class QListWidgetItem;

namespace boxentry {

// Item data roles of an entry row.
enum TEntryRole {
    ItemRole = Qt::UserRole + 1, // the box's item object (quintptr)
    MatchPosRole,                // 1-based start of the matched characters, 0 for none
    MatchLenRole,
    PinnedRole,
    EnabledRole, // false: grey text, disabled icon, no match mark (absent: enabled)
    IconRole,    // QIcon at the left of the text (absent: none)
};

// The favourite picture: a gold five-pointed star of our own drawing, Size pixels square.
QPixmap FavouritePicture(int Size = 16, qreal DevicePixelRatio = 1.0);
QIcon FavouriteIcon();
inline constexpr int kFavouriteSize = 16;

struct TEntryRow {
    QString Text;
    quintptr Item = 0;
    int MatchPos = 0;
    int MatchLen = 0;
    bool Pinned = false;
    bool Enabled = true;
    QIcon Icon;
};
void SetRow(QListWidgetItem* It, const TEntryRow& Row);

// Where a pinned entry's picture goes: right after the text (never closer than 2 pixels to the
// right edge), or at the right edge 2 pixels in.
enum class TPinPlace { AfterText, RightEdge };

class TEntryDelegate : public QStyledItemDelegate {
public:
    TEntryDelegate(TPinPlace Place, QObject* Parent) : QStyledItemDelegate(Parent), FPlace(Place) {}
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    TPinPlace FPlace;
};

// Width an entry's row needs: the text, 2 pixels before it, the icon when there is one and the
// favourite picture (plus 2) when pinned.
int RowWidth(const QFontMetrics& Fm, const QModelIndex& Index);
// The widest row of Model + 4, plus the scroll bar's width (in List's style) when there are
// more than VisibleRows rows.
int DroppedWidth(const QAbstractItemModel* Model, const QListWidget* List, int VisibleRows);

// The edit's limit for T when entries may be MaxItemLen characters stored: every ",", ";" or
// backslash below the shrinking limit takes one more character escaped. 0: unlimited.
int MaxLengthFor(int MaxItemLen, const QString& T);

} // namespace boxentry
