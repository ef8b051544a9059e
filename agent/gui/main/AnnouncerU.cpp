#include "agent/gui/main/AnnouncerU.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <mutex>
#include <set>
#include <string>

namespace {

class TAnnouncerAccessible : public QAccessibleWidget {
public:
    explicit TAnnouncerAccessible(TAnnouncer* A) : QAccessibleWidget(A, QAccessible::Notification) {}
    QString text(QAccessible::Text T) const override
    {
        if (T == QAccessible::Name || T == QAccessible::Description)
            return static_cast<TAnnouncer*>(widget())->Text();
        return QAccessibleWidget::text(T);
    }
};

std::set<std::string>& FrameClasses()
{
    static std::set<std::string> names;
    return names;
}

// Asked for every object of the program, those of libraries built without type information for
// the sanitizer among them (the web engine's): the class name decides before the object is touched.
QAccessibleInterface* Factory(const QString& ClassName, QObject* Object)
{
    const bool announcer = ClassName == QLatin1String("TAnnouncer");
    if (!announcer && !FrameClasses().count(ClassName.toStdString()))
        return nullptr;
    if (!Object || !Object->isWidgetType())
        return nullptr;
    if (announcer)
        return new TAnnouncerAccessible(static_cast<TAnnouncer*>(Object));
    if (static_cast<QWidget*>(Object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget*>(Object), QAccessible::Window);
    return nullptr;
}

void InstallFactory()
{
    static std::once_flag Once;
    std::call_once(Once, [] { QAccessible::installFactory(Factory); });
}

} // namespace

TAnnouncer::TAnnouncer(QWidget* Parent) : QWidget(Parent)
{
    InstallFactory();
    // One pixel, drawing nothing and taking no clicks: only a screen reader sees it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    hide();
}

void TAnnouncer::Announce(const QString& Text)
{
    // Showing is what a screen reader speaks, with the name it knows then: hidden first, so every
    // announcement shows anew, and named before it shows (a name changed after would be read as
    // the one before).
    hide();
    FText = Text;
    if (QAccessible::isActive()) {
        QAccessibleEvent e(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&e);
    }
    raise();
    show();
}

void ReadWindowAsFrame(const char* ClassName)
{
    InstallFactory();
    FrameClasses().insert(ClassName);
}
