#pragma once
// Keeps a window, frame included, inside its screen's free area (panels and
// docks left out). The document asks once it is shown, and again a moment later:
// some window systems give the frame's size only after the window appears.
//
// QML: windowFit.keepOnScreen(window)

#include <QObject>

class QWindow;

class WindowFit : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Shrinks and moves a window (not a maximized or full-screen one) whose frame
    // reaches past its screen's free area. True when it changed the window.
    Q_INVOKABLE bool keepOnScreen(QWindow* window) const;
};
