/*
 * Finds out which QML modules cannot be imported and words a message that tells the operator what
 * to install. requiredModules() pairs each module with its Debian package, missingModules()
 * compiles a tiny document per module and keeps the failures, and missingModulesMessage() turns
 * those into text.
 */
#include "showClass/QmlModuleCheck.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>

namespace QmlModuleCheck {

QList<Requirement> requiredModules()
{
    const auto r = [](const char* module, const char* package) {
        return Requirement{QString::fromLatin1(module), QString::fromLatin1(package)};
    };
    return {
        r("QtQml", "qml6-module-qtqml"),
        r("QtQml.Models", "qml6-module-qtqml-models"),
        r("QtQml.WorkerScript", "qml6-module-qtqml-workerscript"),
        r("QtQuick", "qml6-module-qtquick"),
        r("QtQuick.Window", "qml6-module-qtquick-window"),
        r("QtQuick.Templates", "qml6-module-qtquick-templates"),
        r("QtQuick.Controls", "qml6-module-qtquick-controls"),
        r("QtQuick.Controls.Fusion", "qml6-module-qtquick-controls"),
        r("QtQuick.Layouts", "qml6-module-qtquick-layouts"),
        r("QtQuick.Dialogs", "qml6-module-qtquick-dialogs"),
        r("QtQuick.Dialogs.quickimpl", "qml6-module-qtquick-dialogs"),
        r("Qt.labs.folderlistmodel", "qml6-module-qt-labs-folderlistmodel"),
        r("Qt.labs.settings", "qml6-module-qt-labs-settings"),
        r("QtPositioning", "qml6-module-qtpositioning"),
    };
}

QList<Requirement> missingModules(QQmlEngine& engine, const QList<Requirement>& modules)
{
    QList<Requirement> missing;
    for (const Requirement& req : modules) {
        // An empty object under the import: compiling it resolves the module and
        // loads its plugin, and creates nothing of the module's own.
        const QByteArray document = "import QtQml\nimport " + req.module.toUtf8() + "\nQtObject {}\n";
        // Each module gets its own component, so one failure does not affect the next. If QtQml
        // itself cannot be imported, every document fails and all the modules are listed.
        QQmlComponent component(&engine);
        component.setData(document, QUrl(QStringLiteral("qrc:/oq-module-check/") + req.module + QStringLiteral(".qml")));
        if (component.isError())
            missing.append(req);
    }
    return missing;
}

// Expects at least one entry: for an empty list the install line is still added, without a package
// in it.
QString missingModulesMessage(const QList<Requirement>& missing)
{
    QStringList lines;
    QStringList packages;
    for (const Requirement& req : missing) {
        lines << QCoreApplication::translate("QmlModuleCheck", "缺少 QML 模块 %1（Debian 软件包 %2）")
                     .arg(req.module, req.debianPackage);
        // Modules can share a package: with QtQuick.Controls and its Fusion style both missing,
        // two lines appear but the command names the package once.
        if (!packages.contains(req.debianPackage))
            packages << req.debianPackage;
    }
    lines << QCoreApplication::translate("QmlModuleCheck", "请安装后再启动：sudo apt-get install %1")
                 .arg(packages.join(QLatin1Char(' ')));
    return lines.join(QLatin1Char('\n'));
}

} // namespace QmlModuleCheck
