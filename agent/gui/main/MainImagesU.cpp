/*
 * Draws the program's small pictures in code at whatever pixel size is asked for, so no image
 * files are read here. Constant tables describe each picture as a symbol, a colour and optional
 * marks; a list identifier selects a table and an index selects its row. The public functions go
 * through that lookup, then paint the symbol and its marks on a transparent pixmap through a
 * painter scaled from the 16-unit grid. Icons are built from several such pixmaps and cached by
 * list, index and current tool ink, so a palette change leads to new drawings. Indexes out of
 * range give an empty name, pixmap or icon.
 */
#include "agent/gui/main/MainImagesU.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <array>
#include <cmath>
#include <iterator>

// Every picture is drawn on a 16 × 16 grid and scaled: a symbol in the colour of its medium, and
// small marks around it for direction (bottom right), distribution (top right) and state
// (bottom left), so related pictures differ where the grid columns can be told apart.
namespace {

// Each value needs its own case in DrawSymbol, which has no default: a value without one would
// leave the picture with nothing but its marks.
enum class Sym {
    Phone, Envelope, Chat, Person, Campaign, Dialer, WorkItem, Tweet, Facebook, Sms, OverlayDone, OverlayReply,
    Browser, Book, Record, Microphone, Keypad, Message, Finder, Calendar, VoiceMail, Lock, Inquiry, Queue, LoggedOut,
    QueueStatus, ChevronDown, ChevronUp, Tray, MenuArrow, DialerRing,
};
enum class Dir { None, In, Out };
enum class Mark { None, Push, Pull };
// DrawMarks paints most of these as a small extra sign. Disabled adds nothing there, so the row
// using it looks different just through its grey colour, and Stopped also changes the shape of
// Sym::Record itself.
enum class State { None, Started, Stopped, Extension, Announced, Disabled, Crossed };

// The tables fill this by position, so the order of the fields matters. The defaults let a row
// stop after its last meaningful value; a row that needs a late field has to spell out those
// before it.
struct Pic {
    // Returned by MainImageName and not used for lookup. Names may repeat between lists, as
    // VoiceMail and TrayRedQueue do, so a picture is identified by list and index together.
    const char* Name;
    Sym Symbol;
    QRgb Colour;
    Dir Direction = Dir::None;
    Mark Distribution = Mark::None;
    State St = State::None;
    // Read by Sym::DialerRing alone, as the number of the highlighted dot, 0 to 5.
    int Param = 0;
};

// Tool is more than a colour: Draw compares a picture's colour with this value and replaces a
// match by ToolInk's result. Another constant given the same value would start following the
// palette too.
constexpr QRgb Call = 0xFF2E7D32, Mail = 0xFF1565C0, ChatC = 0xFF6A1B9A, Camp = 0xFFEF6C00, DialerC = 0xFF5D4037,
               Agent = 0xFF00838F, Work = 0xFF455A64, Twitter = 0xFF1DA1F2, FacebookC = 0xFF3B5998,
               SmsC = 0xFFAD1457, Grey = 0xFF757575, Dark = 0xFF303030, Red = 0xFFC62828, Yellow = 0xFFF9A825,
               Tool = 0xFF37474F;

// The row number is the Index callers pass, here and in the tables below, so inserting or moving a
// row changes which picture every later index gives. New rows belong at the end unless the
// callers' indexes change with them.
const Pic CurrentContacts[] = {
    {"IncCallPush", Sym::Phone, Call, Dir::In, Mark::Push},
    {"OutCallPush", Sym::Phone, Call, Dir::Out, Mark::Push},
    {"IncEmailPush", Sym::Envelope, Mail, Dir::In, Mark::Push},
    {"IncCallPull", Sym::Phone, Call, Dir::In, Mark::Pull},
    {"OutCallPull", Sym::Phone, Call, Dir::Out, Mark::Pull},
    {"IncEmailPull", Sym::Envelope, Mail, Dir::In, Mark::Pull},
    {"CampCallStartedPush", Sym::Campaign, Camp, Dir::None, Mark::Push, State::Started},
    {"CampCallStoppedPush", Sym::Campaign, Camp, Dir::None, Mark::Push, State::Stopped},
    {"CampCallStartedPull", Sym::Campaign, Camp, Dir::None, Mark::Pull, State::Started},
    {"CampCallStoppedPull", Sym::Campaign, Camp, Dir::None, Mark::Pull, State::Stopped},
    {"CampDialerStarted", Sym::Dialer, DialerC, Dir::None, Mark::None, State::Started},
    {"CampDialerStopped", Sym::Dialer, DialerC, Dir::None, Mark::None, State::Stopped},
    {"AgentToAgentIn", Sym::Person, Agent, Dir::In},
    {"AgentToAgentOut", Sym::Person, Agent, Dir::Out},
    {"IncCall", Sym::Phone, Call, Dir::In},
    {"OutCall", Sym::Phone, Call, Dir::Out},
    {"CampCallStarted", Sym::Campaign, Camp, Dir::None, Mark::None, State::Started},
    {"IncEmail", Sym::Envelope, Mail, Dir::In},
    {"OverlayDone", Sym::OverlayDone, Grey},
    {"IncChatPush", Sym::Chat, ChatC, Dir::In, Mark::Push},
    {"IncChatPull", Sym::Chat, ChatC, Dir::In, Mark::Pull},
    {"IncChat", Sym::Chat, ChatC, Dir::In},
    {"IncCallExn", Sym::Phone, Call, Dir::In, Mark::None, State::Extension},
    {"IncWorkItem", Sym::WorkItem, Work, Dir::In},
    {"IncWorkItemPull", Sym::WorkItem, Work, Dir::In, Mark::Pull},
    {"IncTweet", Sym::Tweet, Twitter, Dir::In},
    {"IncTweetPull", Sym::Tweet, Twitter, Dir::In, Mark::Pull},
    {"IncFacebook", Sym::Facebook, FacebookC, Dir::In},
    {"OverlayReply", Sym::OverlayReply, Mail},
    {"OutSMS", Sym::Sms, SmsC, Dir::Out},
};

// Six frames of one ring. Param equals the row number, so stepping the index from 0 to 5 moves the
// highlighted dot once around.
const Pic DialerCalling[] = {
    {"DialerCalling0", Sym::DialerRing, DialerC, Dir::None, Mark::None, State::None, 0},
    {"DialerCalling1", Sym::DialerRing, DialerC, Dir::None, Mark::None, State::None, 1},
    {"DialerCalling2", Sym::DialerRing, DialerC, Dir::None, Mark::None, State::None, 2},
    {"DialerCalling3", Sym::DialerRing, DialerC, Dir::None, Mark::None, State::None, 3},
    {"DialerCalling4", Sym::DialerRing, DialerC, Dir::None, Mark::None, State::None, 4},
    {"DialerCalling5", Sym::DialerRing, DialerC, Dir::None, Mark::None, State::None, 5},
};

const Pic WorkLevels[] = {
    {"Private", Sym::Lock, Dark},
    {"Inquiry", Sym::Inquiry, Mail},
    {"Queue", Sym::Queue, Call},
    {"LoggedOut", Sym::LoggedOut, Red},
};

const Pic VoiceMails[] = {
    {"VoiceMail", Sym::VoiceMail, Tool},
    {"VoiceMailAnnounced", Sym::VoiceMail, Tool, Dir::None, Mark::None, State::Announced},
};

const Pic SpeedButtons[] = {
    {"CoBrowse", Sym::Browser, Mail},
    {"AddressBook", Sym::Book, Tool},
    {"RecordingOff", Sym::Record, Grey, Dir::None, Mark::None, State::Disabled},
    {"StartRecording", Sym::Record, Red},
    {"StopRecording", Sym::Record, Dark, Dir::None, Mark::None, State::Stopped},
    {"MuteOn", Sym::Microphone, Tool},
    {"MuteOff", Sym::Microphone, Red, Dir::None, Mark::None, State::Crossed},
    {"DTMF", Sym::Keypad, Tool},
    {"SendMessage", Sym::Message, ChatC, Dir::Out},
    {"ComposeEmail", Sym::Envelope, Mail, Dir::Out},
    {"NewSms", Sym::Sms, SmsC},
    {"Unifinder", Sym::Finder, Tool},
    {"ScheduleNewContact", Sym::Calendar, Camp},
};

// The function menu's items 1 to 11 in order, with the small buttons' pictures.
const Pic SelectBtnFunction[] = {
    {"Cobrowsing", Sym::Browser, Mail},
    {"Recording", Sym::Record, Red},
    {"VoiceMail", Sym::VoiceMail, Tool},
    {"Phonebook", Sym::Book, Tool},
    {"MuteUnmute", Sym::Microphone, Tool},
    {"DTMF", Sym::Keypad, Tool},
    {"SendMessage", Sym::Message, ChatC, Dir::Out},
    {"WriteMail", Sym::Envelope, Mail, Dir::Out},
    {"WriteSms", Sym::Sms, SmsC},
    {"Unifinder", Sym::Finder, Tool},
    {"ScheduleNewContact", Sym::Calendar, Camp},
};

const Pic MainFrm[] = {
    {"ShowQueueStatus", Sym::QueueStatus, Call},
    {"HideQueueStatus", Sym::QueueStatus, Grey, Dir::None, Mark::None, State::Crossed},
    {"ShowFunctionsArea", Sym::ChevronDown, Tool},
    {"HideFunctionsArea", Sym::ChevronUp, Tool},
};

const Pic TrayIcons[] = {
    {"TrayNormal", Sym::Tray, Agent},
    {"TrayYellowQueue", Sym::Tray, Yellow},
    {"TrayRedQueue", Sym::Tray, Red},
};

// The two frames differ just in brightness. The bright one repeats the row from TrayIcons so that
// both frames can be fetched from one list by index 0 and 1.
const Pic TrayIconsAnimate[] = {
    {"TrayRedQueue", Sym::Tray, Red},
    {"TrayRedQueueDim", Sym::Tray, 0xFF6D1B1B},
};

const Pic MenuArrow[] = {{"MenuArrow", Sym::MenuArrow, Dark}};

// A borrowed view of one of the tables above. Those live for the whole program, so the pointer
// stays valid and nothing has to be freed.
struct ListRef {
    const Pic* Pics;
    int Count;
};

// The array's length is deduced from its type, so a table can grow without a separate count to
// keep in step. Passing a plain pointer would not compile.
template <std::size_t N>
constexpr ListRef Ref(const Pic (&a)[N])
{
    return {a, int(N)};
}

ListRef ListOf(TMainImageList List)
{
    switch (List) {
    case TMainImageList::pilCurrentContacts:
        return Ref(CurrentContacts);
    case TMainImageList::pilDialerCalling:
        return Ref(DialerCalling);
    case TMainImageList::pilWorkLevel:
        return Ref(WorkLevels);
    case TMainImageList::pilVoiceMail:
        return Ref(VoiceMails);
    case TMainImageList::ilSpeedButtonImages:
        return Ref(SpeedButtons);
    case TMainImageList::ilSelectBtnFunction:
        return Ref(SelectBtnFunction);
    case TMainImageList::ilMainFrm:
        return Ref(MainFrm);
    case TMainImageList::ilTrayIcons:
        return Ref(TrayIcons);
    case TMainImageList::ilTrayIconsAnimate:
        return Ref(TrayIconsAnimate);
    case TMainImageList::imgMenuArrow:
        return Ref(MenuArrow);
    }
    // Reached for a value that matches no case. The count of 0 makes the index checks in
    // MainImageName and MainPixmap fail before the null pointer could be used.
    return {nullptr, 0};
}

// ---- drawing ----------------------------------------------------------------------------------

QPen Line(const QColor& c, qreal w = 1.4)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

void Letter(QPainter& p, const QRectF& r, const QString& text, const QColor& c)
{
    QFont f = p.font();
    f.setPixelSize(int(r.height() * 0.85));
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, text);
}

// Coordinates are grid units with y growing downwards. Arc and chord angles are in sixteenths of a
// degree, counted anticlockwise from three o'clock, hence the factors of 16. Symbols that get a
// direction arrow keep mostly to the upper left, because DrawMarks paints over the lower right
// corner afterwards.
void DrawSymbol(QPainter& p, const Pic& pic)
{
    const QColor c(pic.Colour);
    const QColor white(Qt::white);
    // The outline symbols, such as the browser, the finder and the reply arrow, set just a pen and
    // depend on this to stay unfilled.
    p.setBrush(Qt::NoBrush);
    switch (pic.Symbol) {
    case Sym::Phone: {
        p.setPen(Line(c, 2.6));
        // The arc runs from 95 to 175 degrees on a circle of radius 7 around (9.5, 9.5), which is
        // its upper left quarter. Its ends lie near (8.9, 2.5) and (2.5, 8.9), where the two
        // rounded blocks below cover them.
        p.drawArc(QRectF(2.5, 2.5, 14, 14), 95 * 16, 80 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(8, 1, 4.5, 3.2), 1, 1);
        p.drawRoundedRect(QRectF(1, 8, 3.2, 4.5), 1, 1);
        break;
    }
    case Sym::Envelope:
        p.setPen(Line(c, 1.2));
        p.setBrush(white);
        p.drawRect(QRectF(1.5, 3.5, 11, 8));
        p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(7, 8), QPointF(12.5, 3.5)}));
        break;
    case Sym::Chat:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(1, 2, 12, 8), 2.5, 2.5);
        p.drawPolygon(QPolygonF({QPointF(3.5, 9), QPointF(3.5, 13), QPointF(7, 9.5)}));
        p.setBrush(white);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(4 + 3 * i, 6), 0.9, 0.9);
        break;
    case Sym::Person:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(4.5, 1, 5, 5));
        // Half of a circle cut at its middle: the box reaches from y 7 to 17, but the upper 180
        // degrees end at y 12, giving shoulders with a flat base.
        p.drawChord(QRectF(2, 7, 10, 10), 0, 180 * 16);
        break;
    case Sym::Campaign:
        p.setPen(Line(c, 1.1));
        p.setBrush(c);
        p.drawPolygon(QPolygonF({QPointF(1.5, 5.5), QPointF(5, 5.5), QPointF(11, 2), QPointF(11, 12), QPointF(5, 8.5),
                                 QPointF(1.5, 8.5)}));
        p.drawLine(QPointF(3.5, 8.5), QPointF(4.5, 12));
        break;
    case Sym::Dialer:
    case Sym::Keypad:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The dialer has one row fewer than the keypad. Its last row ends at 1.5 + 2 * 3.4 + 2.6 =
        // 10.9 instead of 14.3, which leaves most of the bottom left corner to the started or
        // stopped mark.
        for (int row = 0; row < (pic.Symbol == Sym::Keypad ? 4 : 3); ++row)
            for (int col = 0; col < 3; ++col)
                p.drawRoundedRect(QRectF(2 + col * 4, 1.5 + row * 3.4, 3, 2.6), 0.6, 0.6);
        break;
    case Sym::WorkItem:
        p.setPen(Line(c, 1.1));
        p.setBrush(white);
        p.drawRect(QRectF(2.5, 1.5, 9, 12));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(4.5, 5 + 3 * i), QPointF(9.5, 5 + 3 * i));
        break;
    case Sym::Tweet:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(1, 1, 12, 12));
        Letter(p, QRectF(1, 1, 12, 12), QStringLiteral("t"), white);
        break;
    case Sym::Facebook:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(1, 1, 12, 12), 2, 2);
        Letter(p, QRectF(2, 2, 11, 12), QStringLiteral("f"), white);
        break;
    case Sym::Sms:
        p.setPen(Line(c, 1.3));
        p.setBrush(white);
        p.drawRoundedRect(QRectF(3.5, 1, 7, 13), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(5, 3, 4, 5));
        p.drawEllipse(QPointF(7, 11.5), 0.8, 0.8);
        break;
    case Sym::OverlayDone:
        // Drawn over a contact's picture: a light wash and a grey cross.
        p.setPen(Qt::NoPen);
        // An alpha of 110 out of 255 lets the picture underneath show through at a little over
        // half strength.
        p.setBrush(QColor(255, 255, 255, 110));
        p.drawRect(QRectF(0, 0, 16, 16));
        p.setPen(Line(c, 1.8));
        p.drawLine(QPointF(9, 9), QPointF(15, 15));
        p.drawLine(QPointF(15, 9), QPointF(9, 15));
        break;
    case Sym::OverlayReply: {
        p.setPen(Line(c, 1.6));
        QPainterPath path(QPointF(15, 5));
        path.cubicTo(QPointF(15, 1.5), QPointF(12, 1), QPointF(9.5, 2.5));
        p.drawPath(path);
        p.drawPolyline(QPolygonF({QPointF(11, 0.5), QPointF(9.5, 2.5), QPointF(11.5, 4)}));
        break;
    }
    case Sym::Browser:
        p.setPen(Line(c, 1.2));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        break;
    case Sym::Book:
        p.setPen(Line(c, 1.2));
        p.setBrush(white);
        p.drawRect(QRectF(3, 1.5, 10, 13));
        p.setBrush(c);
        p.drawRect(QRectF(3, 1.5, 2.5, 13));
        break;
    case Sym::Record:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The stopped form is a square in the symbol's place; DrawMarks therefore leaves out its
        // own stopped mark for this symbol.
        if (pic.St == State::Stopped)
            p.drawRect(QRectF(3.5, 3.5, 9, 9));
        else
            p.drawEllipse(QRectF(3, 3, 10, 10));
        break;
    case Sym::Microphone:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(5.5, 1, 5, 8.5), 2.5, 2.5);
        p.setPen(Line(c, 1.2));
        p.setBrush(Qt::NoBrush);
        // From 180 degrees through another 180 is the lower half of the ellipse, a cradle whose
        // lowest point (8, 12) is where the stand begins.
        p.drawArc(QRectF(3.5, 4, 9, 8), 180 * 16, 180 * 16);
        p.drawLine(QPointF(8, 12), QPointF(8, 14.5));
        break;
    case Sym::Message:
        p.setPen(Line(c, 1.3));
        p.setBrush(white);
        p.drawRoundedRect(QRectF(1, 2, 12, 8), 2.5, 2.5);
        p.drawLine(QPointF(4, 10), QPointF(3.5, 13));
        break;
    case Sym::Finder:
        p.setPen(Line(c, 1.6));
        p.drawEllipse(QRectF(1.5, 1.5, 8.5, 8.5));
        p.setPen(Line(c, 2.6));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        break;
    case Sym::Calendar:
        p.setPen(Line(c, 1.2));
        p.setBrush(white);
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        p.setBrush(c);
        p.drawRect(QRectF(1.5, 2.5, 13, 3));
        p.drawLine(QPointF(8, 7.5), QPointF(8, 12.5));
        p.drawLine(QPointF(5.5, 10), QPointF(10.5, 10));
        break;
    case Sym::VoiceMail:
        p.setPen(Line(c, 1.6));
        p.drawEllipse(QRectF(1, 4.5, 5.5, 5.5));
        p.drawEllipse(QRectF(9.5, 4.5, 5.5, 5.5));
        p.drawLine(QPointF(3.75, 10), QPointF(12.25, 10));
        break;
    case Sym::Lock:
        p.setPen(Line(c, 1.6));
        // The upper half of the ellipse ends at y 5.5, on x 4.5 and 11.5. The two short lines
        // carry the shackle on from there to the body's top edge at y 7.
        p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7));
        p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(3, 7, 10, 7.5), 1, 1);
        break;
    case Sym::Inquiry:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        Letter(p, QRectF(1, 1, 14, 14), QStringLiteral("?"), white);
        break;
    case Sym::Queue:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (int i = 0; i < 3; ++i) {
            p.drawEllipse(QRectF(1 + 5 * i, 3, 3.6, 3.6));
            p.drawRoundedRect(QRectF(0.8 + 5 * i, 7.5, 4, 6), 1.2, 1.2);
        }
        break;
    case Sym::LoggedOut:
        p.setPen(Line(c, 1.8));
        p.drawArc(QRectF(2, 3, 12, 12), 120 * 16, -240 * 16);
        p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
        break;
    case Sym::QueueStatus:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The three bars differ in top and height but share the base line: 9 + 5.5, 5 + 9.5 and 2
        // + 12.5 are each 14.5.
        p.drawRect(QRectF(2, 9, 3, 5.5));
        p.drawRect(QRectF(6.5, 5, 3, 9.5));
        p.drawRect(QRectF(11, 2, 3, 12.5));
        break;
    case Sym::ChevronDown:
    case Sym::ChevronUp: {
        p.setPen(Line(c, 2));
        // The arms end at height a and the tip lies at b. As y grows downwards, 5 and 11 point
        // down, and swapping them points up.
        const qreal a = pic.Symbol == Sym::ChevronDown ? 5 : 11, b = pic.Symbol == Sym::ChevronDown ? 11 : 5;
        p.drawPolyline(QPolygonF({QPointF(3, a), QPointF(8, b), QPointF(13, a)}));
        break;
    }
    case Sym::Tray:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.5, 3.5);
        p.setPen(Line(white, 2.2));
        p.drawPolyline(QPolygonF({QPointF(4, 4), QPointF(8, 12.5), QPointF(12, 4)}));
        break;
    case Sym::MenuArrow:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygonF({QPointF(4, 6), QPointF(12, 6), QPointF(8, 11)}));
        break;
    case Sym::DialerRing:
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 6; ++i) {
            // Starting at -90 degrees puts dot 0 at the top, at (8, 2.5). With y growing
            // downwards, larger angles go clockwise, so dot 1 at -30 degrees lies at about (12.8,
            // 5.3).
            const qreal angle = qDegreesToRadians(-90.0 + 60.0 * i);
            const QPointF at(8 + 5.5 * qCos(angle), 8 + 5.5 * qSin(angle));
            // The dot matching Param is both coloured and larger. A Param outside 0 to 5 would
            // match none and leave the whole ring grey.
            p.setBrush(i == pic.Param ? c : QColor(0xC8, 0xC8, 0xC8));
            p.drawEllipse(at, i == pic.Param ? 2.2 : 1.5, i == pic.Param ? 2.2 : 1.5);
        }
        break;
    }
}

// Must run after DrawSymbol, since the marks cover parts of the symbol. Each branch sets the pen
// it needs, and a brush where it fills a shape, because the painter still carries the symbol's
// last settings.
void DrawMarks(QPainter& p, const Pic& pic)
{
    if (pic.Direction != Dir::None) {
        const bool in = pic.Direction == Dir::In;
        const QColor c = in ? QColor(0x1B, 0x5E, 0x20) : QColor(0x0D, 0x47, 0xA1);
        // Incoming arrows point down and left, towards the symbol; outgoing ones point up and
        // right, away from it. The two heads are therefore at opposite ends of nearly the same
        // diagonal.
        const QPointF from = in ? QPointF(15.5, 9.5) : QPointF(10, 15);
        const QPointF to = in ? QPointF(10.5, 14.5) : QPointF(15.5, 9.5);
        // A white line twice as wide as the coloured one goes first and leaves a rim of 0.8 on
        // either side, which separates the shaft from a symbol of similar colour.
        p.setPen(Line(Qt::white, 3.2));
        p.drawLine(from, to);
        p.setPen(Line(c, 1.6));
        p.drawLine(from, to);
        const QPointF head1 = in ? QPointF(10.5, 11) : QPointF(12, 9.5);
        const QPointF head2 = in ? QPointF(14, 14.5) : QPointF(15.5, 13);
        p.drawPolyline(QPolygonF({head1, to, head2}));
    }
    if (pic.Distribution != Mark::None) {
        const QRectF r(12, 0.5, 3.5, 3.5);
        p.setPen(Line(QColor(0xE6, 0x51, 0x00), 1.1));
        // Push is a filled dot and pull a hollow one with the same orange rim, so the two can be
        // told apart by shape and not just by hue.
        p.setBrush(pic.Distribution == Mark::Push ? QBrush(QColor(0xE6, 0x51, 0x00)) : QBrush(Qt::white));
        p.drawEllipse(r);
    }
    switch (pic.St) {
    case State::Started:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2E, 0x7D, 0x32));
        p.drawPolygon(QPolygonF({QPointF(0.5, 10.5), QPointF(0.5, 15.5), QPointF(5, 13)}));
        break;
    case State::Stopped:
        // DrawSymbol has already shown this state by drawing a square instead of the disc.
        if (pic.Symbol == Sym::Record)
            break;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xC6, 0x28, 0x28));
        p.drawRect(QRectF(0.5, 11, 4.5, 4.5));
        break;
    case State::Extension:
        p.setPen(Line(QColor(0x6A, 0x1B, 0x9A), 1));
        p.drawLine(QPointF(1.5, 11), QPointF(1.5, 15.5));
        p.drawLine(QPointF(3.5, 11), QPointF(3.5, 15.5));
        p.drawLine(QPointF(0.5, 12.3), QPointF(4.5, 12.3));
        p.drawLine(QPointF(0.5, 14.2), QPointF(4.5, 14.2));
        break;
    case State::Announced:
        p.setPen(Line(Qt::white, 1));
        p.setBrush(QColor(0xC6, 0x28, 0x28));
        // This state sits at the top right, unlike the others, in the corner the distribution dot
        // uses. A row that set both would have this larger disc cover the dot.
        p.drawEllipse(QRectF(10, 0.5, 5.5, 5.5));
        break;
    case State::Crossed:
        // The stroke crosses the whole picture from corner to corner, again with a wider white
        // line beneath to keep it clear of the symbol.
        p.setPen(Line(Qt::white, 3));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
        p.setPen(Line(QColor(0xC6, 0x28, 0x28), 1.6));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
        break;
    default:
        break;
    }
}

// WCAG's relative luminance and contrast ratio of two colours.
qreal Luminance(const QColor& c)
{
    // Undoes the sRGB encoding of one channel, taking 0 to 1 and giving 0 to 1. The result is
    // linear light, which is what the weights below, adding up to 1, may be applied to.
    auto lin = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
// The order of the arguments does not matter, as the lighter colour goes on top. Results run from
// 1 for equal luminance to 1.05 / 0.05 = 21 for black and white; the added 0.05 also keeps the
// divisor above zero.
qreal Contrast(const QColor& a, const QColor& b)
{
    const qreal la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The tool pictures' ink: their dark grey, or the palette's button text where that grey would not
// stand out from the buttons (a dark desktop palette).
QRgb ToolInk()
{
    const QPalette pal = QApplication::palette();
    // Tool has a luminance of about 0.059, which gives roughly 9.6 against white but just 2.2
    // against black. Buttons need a luminance of about 0.28 or more to keep the grey; darker ones
    // switch to the button text colour.
    if (Contrast(QColor::fromRgba(Tool), pal.color(QPalette::Active, QPalette::Button)) >= 3.0)
        return Tool;
    return pal.color(QPalette::Active, QPalette::ButtonText).rgba();
}

// Expects a positive size, which MainPixmap checks and ApplicationIcon's fixed sizes meet. The ink
// is read from the palette at each call, so a pixmap keeps the colour that was current when it was
// drawn.
QPixmap Draw(const Pic& drawn, int size)
{
    // A copy, because the tables are constant and the replaced colour applies to this drawing
    // alone.
    Pic pic = drawn;
    if (pic.Colour == Tool)
        pic.Colour = ToolInk();
    QPixmap pm(size, size);
    // A new pixmap's contents are undefined, so it has to be cleared before the painter starts;
    // what the symbol leaves untouched then stays see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The division is in floating point, so 24 pixels give a factor of 1.5 and a pen of 1.2 units
    // becomes 1.8 pixels wide. Pen widths, fonts and positions below thus keep their proportions
    // at each size.
    p.scale(size / 16.0, size / 16.0);
    DrawSymbol(p, pic);
    DrawMarks(p, pic);
    return pm;
}

} // namespace

int MainImageCount(TMainImageList List) { return ListOf(List).Count; }

QString MainImageName(TMainImageList List, int Index)
{
    const ListRef l = ListOf(List);
    return Index >= 0 && Index < l.Count ? QLatin1String(l.Pics[Index].Name) : QString();
}

QPixmap MainPixmap(TMainImageList List, int Index, int Size)
{
    const ListRef l = ListOf(List);
    if (Index < 0 || Index >= l.Count || Size <= 0)
        return QPixmap();
    return Draw(l.Pics[Index], Size);
}

QIcon MainIcon(TMainImageList List, int Index)
{
    // Drawn once: every state sets the buttons' pictures again, and one icon (one cache key)
    // also lets the style keep its greyed-out copy. GUI thread only; kept to the program's end
    // (pixmaps must not outlive the application object's destructor in a static's).
    static auto* cache = new QHash<QPair<qint64, QRgb>, QIcon>;
    // The list fills the upper 32 bits and the index the lower ones. The cast to unsigned keeps a
    // negative index from spreading its sign bits over the list's part. The ink belongs to the key
    // for every picture, even those that don't use it, so a new ink makes further entries while
    // the old ones remain for a switch back.
    const QPair<qint64, QRgb> key{(qint64(List) << 32) | quint32(Index), ToolInk()};
    if (auto it = cache->constFind(key); it != cache->constEnd())
        return *it;
    QIcon icon;
    for (int size : {16, 24, 32}) {
        const QPixmap pm = MainPixmap(List, Index, size);
        // A bad index shows up here at the first size. Returning before the insert keeps empty
        // icons out of the cache.
        if (pm.isNull())
            return QIcon();
        icon.addPixmap(pm);
    }
    cache->insert(key, icon);
    return icon;
}

// Position in the result equals the picture's index in its table. The icons come from the same
// cache, so building the list again draws nothing new while the ink is unchanged.
QList<QIcon> MainIconList(TMainImageList List)
{
    QList<QIcon> out;
    for (int i = 0; i < MainImageCount(List); ++i)
        out << MainIcon(List, i);
    return out;
}

QIcon ApplicationIcon()
{
    // Not part of a list, so it has no index and bypasses the cache: each call draws the seven
    // sizes again. Its colour is not Tool, so the palette has no effect on it.
    static const Pic App{"Application", Sym::Tray, Agent};
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(Draw(App, size));
    return icon;
}
