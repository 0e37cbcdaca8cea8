#include "sdk/packageInfo.h"

#include <QByteArray>
#include <cstring>

namespace ZkSideScanSDK {

int packetSize = kDefaultPacketSize;

int bytesPerSample(uint8_t dataWidth)
{
    switch (dataWidth) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 8;
    case 16: return 2;
    case 17: return 4;
    case 18: return 8;
    case 19: return 16;
    case 48: return 2;
    case 49: return 4;
    case 50: return 8;
    default: return 0;
    }
}

QByteArray deviceNameOf(const packageInfo& info)
{
    const char* name = info.deviceName;
    const size_t len = strnlen(name, sizeof(info.deviceName));
    return QByteArray(name, static_cast<qsizetype>(len));
}

void registerPackageInfoMetaType()
{
    qRegisterMetaType<packageInfo>("packageInfo");
}

} // namespace ZkSideScanSDK
