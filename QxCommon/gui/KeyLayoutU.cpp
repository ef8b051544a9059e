/*
 * Looks up keys in the X server's keyboard layout through xkbcommon, in both directions: from a
 * character to the key code and Shift state that type it, and from a key code to its text without
 * held modifiers. The keymap and state are a cached copy fetched from the server by Renew. Layout
 * events only invalidate that copy, and the next lookup fetches it again, so a burst of events
 * costs one fetch. Application ties this together for the Qt program, sharing one instance and its
 * event watch.
 */
#include "QxCommon/gui/KeyLayoutU.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

struct TKeyLayout::TImpl {
    // Borrowed from the caller: the destructor releases the xkb objects but never disconnects
    // this.
    xcb_connection_t* Connection = nullptr;
    xkb_context* Context = nullptr;
    xkb_keymap* Keymap = nullptr;
    xkb_state* State = nullptr;
    int32_t Device = -1;

    // Nulls both pointers after the release, so a failed renewal leaves no dangling keymap and the
    // destructor cannot release one twice.
    void FreeKeymap()
    {
        if (State)
            xkb_state_unref(State);
        if (Keymap)
            xkb_keymap_unref(Keymap);
        State = nullptr;
        Keymap = nullptr;
    }
    ~TImpl()
    {
        FreeKeymap();
        if (Context)
            xkb_context_unref(Context);
    }
};

TKeyLayout::TKeyLayout(void* XcbConnection) : FImpl(std::make_unique<TImpl>())
{
    auto* c = static_cast<xcb_connection_t*>(XcbConnection);
    if (!c)
        return;
    uint8_t base = 0;
    // The extension has to be negotiated before the other xkb_x11 calls. On failure Context stays
    // null and Device stays -1, which makes Renew give up early.
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &base, nullptr))
        return;
    FEventBase = base;
    FImpl->Connection = c;
    FImpl->Context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    FImpl->Device = xkb_x11_get_core_keyboard_device_id(c);
    Renew();
}

TKeyLayout::~TKeyLayout() = default;

bool TKeyLayout::Valid() const
{
    return FImpl->Keymap != nullptr;
}

void TKeyLayout::Renew()
{
    // Cleared before the attempt, so a failed fetch is not repeated on every lookup but waits for
    // the next invalidation.
    FStale = false;
    FImpl->FreeKeymap();
    if (!FImpl->Context || FImpl->Device < 0)
        return;
    FImpl->Keymap = xkb_x11_keymap_new_from_device(FImpl->Context, FImpl->Connection, FImpl->Device,
                                                   XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (FImpl->Keymap)
        FImpl->State = xkb_x11_state_new_from_device(FImpl->Keymap, FImpl->Connection, FImpl->Device);
}

bool TKeyLayout::KeyScan(QChar Ch, unsigned& KeyCode, bool& Shift)
{
    if (FStale)
        Renew();
    if (!FImpl->State)
        return false;
    xkb_keymap* map = FImpl->Keymap;
    const xkb_layout_index_t group = xkb_state_serialize_layout(FImpl->State, XKB_STATE_LAYOUT_EFFECTIVE);
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(map, XKB_MOD_NAME_SHIFT);
    const xkb_keysym_t wanted = xkb_utf32_to_keysym(Ch.unicode());
    for (xkb_keycode_t k = xkb_keymap_min_keycode(map); k <= xkb_keymap_max_keycode(map); ++k) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(map, k, group);
        // Only the plain and the Shift level count (other modifiers are not looked at).
        for (xkb_level_index_t level = 0; level < levels && level < 2; ++level) {
            const xkb_keysym_t* syms = nullptr;
            // Keys whose level yields several keysyms, or none, are passed over.
            if (xkb_keymap_key_get_syms_by_level(map, k, group, level, &syms) != 1 || syms[0] != wanted)
                continue;
            // One level can be reached in several ways: capital A usually has one mask for Shift
            // and another for Caps Lock. Only an empty mask or Shift alone is accepted, so the
            // answer never depends on a lock being on.
            xkb_mod_mask_t masks[4];
            const size_t n = xkb_keymap_key_get_mods_for_level(map, k, group, level, masks, 4);
            for (size_t i = 0; i < n; ++i) {
                if (masks[i] == 0 || masks[i] == (1u << shift)) {
                    KeyCode = k;
                    Shift = masks[i] != 0;
                    return true;
                }
            }
        }
    }
    return false;
}

QString TKeyLayout::PlainText(unsigned KeyCode, bool NumLock)
{
    if (FStale)
        Renew();
    if (!FImpl->Keymap)
        return QString();
    xkb_keymap* map = FImpl->Keymap;
    // A fresh state has no modifiers down, so keys held at this moment do not colour the text;
    // only the layout group is carried over.
    xkb_state* plain = xkb_state_new(map);
    const xkb_layout_index_t group = xkb_state_serialize_layout(FImpl->State, XKB_STATE_LAYOUT_EFFECTIVE);
    const xkb_mod_index_t num = xkb_keymap_mod_get_index(map, XKB_MOD_NAME_NUM);
    // Num Lock goes in as a locked modifier: with index 4 the mask is 1 << 4 = 16.
    xkb_state_update_mask(plain, 0, 0, NumLock && num != XKB_MOD_INVALID ? (1u << num) : 0, 0, 0, group);
    char buffer[16] = {};
    xkb_state_key_get_utf8(plain, KeyCode, buffer, sizeof buffer);
    xkb_state_unref(plain);
    return QString::fromUtf8(buffer);
}

namespace {

// Marks the application's layout stale when the server announces a new keyboard or keymap.
class TLayoutWatch : public QAbstractNativeEventFilter {
public:
    explicit TLayoutWatch(TKeyLayout& Layout) : FLayout(Layout) {}
    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
    {
        if (Type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(Message);
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        const int type = e->response_type & 0x7f;
        // The XKB events carry their kind in the second byte: 0 new keyboard, 1 map changed.
        if (type == XCB_MAPPING_NOTIFY || (type == FLayout.EventBase() && e->pad0 <= 1))
            FLayout.Invalidate();
        // The event is never consumed, so Qt still handles the layout change itself.
        return false;
    }

private:
    TKeyLayout& FLayout;
};

} // namespace

TKeyLayout* TKeyLayout::Application()
{
    // Evaluated once, and a null result is kept too, so the first call must come after the
    // QGuiApplication exists.
    static TKeyLayout* layout = [] () -> TKeyLayout* {
        auto* x11 = qApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return nullptr;
        auto* l = new TKeyLayout(x11->connection());
        if (!l->Valid()) {
            delete l;
            return nullptr;
        }
        // Both live as long as the process (the filter is removed with the application).
        static TLayoutWatch watch(*l);
        QCoreApplication::instance()->installNativeEventFilter(&watch);
        return l;
    }();
    return layout;
}
