// The contact and domain icons: made from the window's image lists when it starts, handed to
// the model objects that ask for a contact's or a domain's picture. Which picture a kind gets is
// ContactIconsU's table.
#include "agent/gui/main/MainForm.h"

#include "agent/gui/main/MainImagesU.h"
#include "agent/model/AreaU.h"
#include "agent/model/DomainU.h"
#include "agent/session/CurrentUserU.h"

namespace {

// Translates the icon table's list names into the window's image lists; anything but the two named
// cases gets the current-contacts list.
TMainImageList ImageListOf(TContactIconList List)
{
    switch (List) {
    case TContactIconList::DialerCalling: return TMainImageList::pilDialerCalling;
    case TContactIconList::WorkLevel: return TMainImageList::pilWorkLevel;
    case TContactIconList::CurrentContacts: break;
    }
    return TMainImageList::pilCurrentContacts;
}

} // namespace

void TMainFrm::LoadContactIcons()
{
    // Slot 0 is left without a pixmap; the loop fills the slots from 1 on.
    for (size_t i = 1; i < FContactIcons.size(); ++i) {
        const TContactIconSource source = ContactIconSource(TContactIcon(i));
        FContactIcons[i].Pixmap = MainPixmap(ImageListOf(source.List), source.Index);
    }
    FContactIconsLoaded = true;
}

// Gives a pointer into the window's own array: the caller must not free it or keep it beyond the
// window. Null before LoadContactIcons has run, for None and for a value past the array.
TPicture TMainFrm::ContactIconPicture(TContactIcon Icon) const
{
    if (!FContactIconsLoaded || Icon == TContactIcon::None || size_t(Icon) >= FContactIcons.size())
        return nullptr;
    return &FContactIcons[size_t(Icon)];
}

TPicture TMainFrm::GetIcon(const TQxContact* Contact)
{
    return Contact ? ContactIconPicture(ContactIcon(TContactIconFacts::Of(*Contact))) : nullptr;
}

// The contact's own domain serves only for its DBName. The domain that decides the icon is the one
// of that name in the user's AllSubArea. If any link is missing, from user to domain,
// WaitingListContactIcon is asked with null.
TPicture TMainFrm::GetIcon(const TWaitingListContact* Contact)
{
    const auto* own = Contact ? dynamic_cast<const TDomain*>(Contact->Domain()) : nullptr;
    TAgentUser* user = SessionAgentUser();
    TOrgArea* area = user ? user->MyOrgArea() : nullptr;
    TSubArea* all = area ? area->AllSubArea() : nullptr;
    const TDomain* found = nullptr;
    if (own && all) {
        const int i = all->Domains().IndexOfDBName(own->DBName());
        found = i >= 0 ? dynamic_cast<const TDomain*>(all->Domains().Objects(i)) : nullptr;
    }
    return ContactIconPicture(WaitingListContactIcon(found));
}

TPicture TMainFrm::GetDomainIcon(const QString& Media, const QString& Direction, const QString& Distribution,
                                 const QString& Status)
{
    return ContactIconPicture(DomainIcon(Media, Direction, Distribution, Status));
}
