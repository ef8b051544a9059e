// A watched widget's key presses handed to the panel first: a key the handler takes (true) goes
// no further.
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <functional>
#include <utility>

class TKeyPressFilter : public QObject
{
public:
    TKeyPressFilter(QObject* Parent, std::function<bool(QKeyEvent*)> Handler)
        : QObject(Parent), FHandler(std::move(Handler))
    {
    }
    bool eventFilter(QObject* O, QEvent* E) override
    {
        if (E->type() == QEvent::KeyPress && FHandler(static_cast<QKeyEvent*>(E)))
            return true;
        return QObject::eventFilter(O, E);
    }

private:
    std::function<bool(QKeyEvent*)> FHandler;
};
