// Qt Quick Test runner for the logic that lives in the window's documents. The
// documents are imported from the application's resources (qrc:/qmlsource/...).

#include "showClass/EntryPoint.h"

#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { EntryPoint::registerQmlTypes(); }
};

QUICK_TEST_MAIN_WITH_SETUP(oq_qml, Setup)

#include "main.moc"
