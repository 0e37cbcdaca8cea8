import QtQuick
import GpsDeviceBase.module 1.0

// The GPS receiver front end. The information centre's hasGps follows it, so
// frames take their navigation from the fixes while a receiver is open.
GpsDeviceBase {
    id: gps
    onIsOpenedChanged: c_cppInformationCenter.hasGps = gps.isOpened
}
