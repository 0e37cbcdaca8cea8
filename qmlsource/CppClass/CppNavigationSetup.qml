import QtQuick
import NavigationSetup.module 1.0
import "../PublicFunction.js" as PF

// Where the sonar is relative to the GPS antenna (offsets, towfish), kept beside
// the window's settings file and saved with every recording.
NavigationSetup {
    fileName: PF.fUrlToLocalPath(iniUrl)
}
