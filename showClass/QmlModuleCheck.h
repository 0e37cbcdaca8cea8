#pragma once
// Start-up check that every QML module the window and its dialogs import can be
// loaded. A missing module otherwise shows only when the operator first opens
// the part that needs it (the file dialogs crash the program on Qt 6.4 without
// Qt.labs.folderlistmodel), so the program refuses to start and names the
// Debian package instead.

#include <QList>
#include <QString>

class QQmlEngine;

namespace QmlModuleCheck {

struct Requirement
{
    QString module;          // as written after "import"
    QString debianPackage;   // the package that installs it on Debian 12
};

// Every module the documents import, including the ones Qt's own non-native
// dialogs (Fusion style) import when they are first opened.
QList<Requirement> requiredModules();

// Those of `modules` the engine cannot import, in the given order.
QList<Requirement> missingModules(QQmlEngine& engine, const QList<Requirement>& modules);

// The operator-facing message for missing modules: each module with its package
// and the command that installs them.
QString missingModulesMessage(const QList<Requirement>& missing);

} // namespace QmlModuleCheck
