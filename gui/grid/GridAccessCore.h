#pragma once
// What the grid answers to screen readers, computed from the grid's state alone: child ids,
// names, values, descriptions, roles, states, locations, hit tests and navigation. The answers
// keep the shape of the classic accessibility interface (result codes, child ids, variants),
// because owners adjust them through events written against those numbers; Grids.h serves them
// to Qt's accessibility layer.

#include "gui/grid/GridCore.h"

#include <QObject>
#include <QPoint>

#include <functional>

namespace ixoacc {

using HRESULT = qint32;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = HRESULT(0x80020003u);

inline constexpr int VT_EMPTY = 0;
inline constexpr int VT_I4 = 3;

inline constexpr int CHILDID_SELF = 0;
inline constexpr int OBJID_WINDOW = 0;
inline constexpr int OBJID_CLIENT = -4;

inline constexpr int ROLE_SYSTEM_TABLE = 24;
inline constexpr int ROLE_SYSTEM_COLUMNHEADER = 25;
inline constexpr int ROLE_SYSTEM_ROWHEADER = 26;
inline constexpr int ROLE_SYSTEM_CELL = 29;

inline constexpr int STATE_SYSTEM_UNAVAILABLE = 0x1;
inline constexpr int STATE_SYSTEM_SELECTED = 0x2;
inline constexpr int STATE_SYSTEM_FOCUSED = 0x4;
inline constexpr int STATE_SYSTEM_CHECKED = 0x10;
inline constexpr int STATE_SYSTEM_MIXED = 0x20;
inline constexpr int STATE_SYSTEM_READONLY = 0x40;
inline constexpr int STATE_SYSTEM_OFFSCREEN = 0x10000;
inline constexpr int STATE_SYSTEM_FOCUSABLE = 0x100000;
inline constexpr int STATE_SYSTEM_SELECTABLE = 0x200000;
inline constexpr int STATE_SYSTEM_LINKED = 0x400000;

inline constexpr int NAVDIR_UP = 1;
inline constexpr int NAVDIR_DOWN = 2;
inline constexpr int NAVDIR_LEFT = 3;
inline constexpr int NAVDIR_RIGHT = 4;
inline constexpr int NAVDIR_NEXT = 5;
inline constexpr int NAVDIR_PREVIOUS = 6;
inline constexpr int NAVDIR_FIRSTCHILD = 7;
inline constexpr int NAVDIR_LASTCHILD = 8;

inline constexpr int EVENT_OBJECT_REORDER = 0x8004;
inline constexpr int EVENT_OBJECT_FOCUS = 0x8005;
inline constexpr int EVENT_OBJECT_LOCATIONCHANGE = 0x800B;
// The toggle-state property change of UI Automation, raised for check-box cells.
inline constexpr int EVENT_TOGGLE_STATE = 0x7586;

} // namespace ixoacc

// A child variant: empty, or a 32-bit integer; anything else counts as a wrong type.
struct TAccVariant {
    int vt = ixoacc::VT_EMPTY;
    int lVal = 0;
    static TAccVariant I4(int V) { return TAccVariant{ixoacc::VT_I4, V}; }
    static TAccVariant Empty() { return TAccVariant{}; }
    friend bool operator==(const TAccVariant&, const TAccVariant&) = default;
};

using TGetAccStateEvent = std::function<void(QObject* Sender, int ACol, int ARow, int& State)>;
using TGetAccValueEvent = std::function<void(QObject* Sender, int ACol, int ARow, QString& Value)>;

// The owner's adjustments; the sender is the grid.
struct TGridAccHandlers {
    QObject* Sender = nullptr;
    TGetAccStateEvent OnGetAccRole;
    TGetAccStateEvent OnGetAccState;
    TGetAccValueEvent OnGetAccDescr;
    TGetAccValueEvent OnGetAccName;  // string grid only
    TGetAccValueEvent OnGetAccValue; // string grid only
};

// Facts about the grid's window that the grid's state does not hold.
struct TGridAccEnv {
    bool HasWindow = true;
    bool Focused = false;
    QPoint ClientOrigin; // screen position of the client area's top-left corner
    int HelpContext = 0;
};

// Child ids: 0 is the grid; cells row by row in cell mode, rows in row mode.
bool GridRowMode(const TGridCore& Grid);
int CellToChildId(const TGridCore& Grid, int ACol, int ARow);
void ChildIdToCell(const TGridCore& Grid, int ChildId, int& ACol, int& ARow);
int GridChildCount(const TGridCore& Grid);

class TGridAccCore {
public:
    TGridAccCore(const TGridCore& Grid, const TGridAccEnv& Env, const TGridAccHandlers& Handlers)
        : G(Grid), E(Env), Hd(Handlers)
    {
    }

    // The plain grid's answers.
    ixoacc::HRESULT get_accChildCount(int& Count) const;
    ixoacc::HRESULT get_accChild(const TAccVariant& varChild) const;
    ixoacc::HRESULT get_accName(const TAccVariant& varChild, QString& Name) const;
    ixoacc::HRESULT get_accValue(const TAccVariant& varChild, QString& Value) const;
    ixoacc::HRESULT get_accDescription(const TAccVariant& varChild, QString& Description) const;
    ixoacc::HRESULT get_accRole(const TAccVariant& varChild, TAccVariant& Role) const;
    ixoacc::HRESULT get_accState(const TAccVariant& varChild, TAccVariant& State) const;
    ixoacc::HRESULT get_accHelp(const TAccVariant& varChild, QString& Help) const;
    ixoacc::HRESULT get_accHelpTopic(const TAccVariant& varChild, int& Topic) const;
    ixoacc::HRESULT get_accKeyboardShortcut(const TAccVariant& varChild, QString& Shortcut) const;
    ixoacc::HRESULT get_accFocus(TAccVariant& Child) const;
    ixoacc::HRESULT get_accSelection(TAccVariant& Children) const;
    ixoacc::HRESULT get_accDefaultAction(const TAccVariant& varChild, QString& Action) const;
    ixoacc::HRESULT accSelect(int Flags, const TAccVariant& varChild) const;
    ixoacc::HRESULT accLocation(int& Left, int& Top, int& Width, int& Height,
                                const TAccVariant& varChild) const;
    ixoacc::HRESULT accNavigate(int NavDir, const TAccVariant& varStart, TAccVariant& EndUpAt) const;
    ixoacc::HRESULT accHitTest(int XLeft, int YTop, TAccVariant& Child) const;
    ixoacc::HRESULT accDoDefaultAction(const TAccVariant& varChild) const;

    // The string grid's name and value: the column heading and the cell or row texts.
    ixoacc::HRESULT StringGrid_get_accName(const TAccVariant& varChild, QString& Name) const;
    ixoacc::HRESULT StringGrid_get_accValue(const TAccVariant& varChild, QString& Value) const;

    // One cell's text as a screen reader reads it where children are rows (row mode): the cell's
    // text with the owner's value; in the header row its name, and where that is empty the
    // column header the owner gives (Header).
    QString CellText(int ACol, int ARow, const TGetAccValueEvent& Header) const;

    // A child variant the members accept: a 32-bit integer naming the grid or one of its
    // children, with the window present. Ids that name no element are refused here, before they
    // can reach the cell storage or the owner's events.
    bool CheckChild(const TAccVariant& varChild) const;

private:
    void Cell(int ChildId, int& ACol, int& ARow) const;

    const TGridCore& G;
    const TGridAccEnv& E;
    const TGridAccHandlers& Hd;
};
