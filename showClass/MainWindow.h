#pragma once
// The application object: lives on the entry point's stack for the whole event
// loop, creates the back-end objects that are not part of the UI, finds the ones
// the UI documents made, and wires them together. Tears them down in a fixed
// order when destroyed.

#include <QObject>
#include <QPointer>

class MainWindow : public QObject
{
    Q_OBJECT
public:
    explicit MainWindow(QObject* rootObject);
    ~MainWindow() override;

    QObject* rootObject() const { return m_rootObject; }

private:
    QPointer<QObject> m_rootObject;
};
