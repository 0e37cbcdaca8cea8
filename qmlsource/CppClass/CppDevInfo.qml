import QtQuick
import DevInfo.module 1.0

DevInfo {
}
