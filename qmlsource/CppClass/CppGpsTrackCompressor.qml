import QtQuick
import GpsTrackCompressor.module 1.0

GpsTrackCompressor {
}
