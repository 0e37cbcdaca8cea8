#include "showClass/MainWindow.h"

#include "sdk/packageInfo.h"

MainWindow::MainWindow(QObject* rootObject)
    : QObject(nullptr), m_rootObject(rootObject)
{
    // Headers cross threads by value through queued connections.
    ZkSideScanSDK::registerPackageInfoMetaType();
}

MainWindow::~MainWindow() = default;
