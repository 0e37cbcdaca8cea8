# The plain C++ core: the sources that build without Qt (OQ_CORE_WITHOUT_QT, stand-ins
# in sdk/CorePlatform.h). The application builds them as the library oq_core (with
# Qt's logging), windows/CMakeLists.txt cross-builds the same list for Windows, and
# cmake/CheckCoreWithoutQt.cmake fails the build when one of them (or a header it
# includes) includes a Qt header outside the OQ_CORE_WITHOUT_QT guard.
# Paths are relative to the source root.
set(OQ_CORE_SOURCES
    netClass/Socket.cpp netClass/BlockingCalls.cpp netClass/PacketRing.cpp netClass/GpsParser.cpp
    sdk/CmdMessage.cpp sdk/ZkSideScanCMD.cpp sdk/packageInfo.cpp
    processClass/WhileThread.cpp processClass/FrameAssembler.cpp processClass/DrawingEngine.cpp
    processClass/WaterfallPixels.cpp processClass/SimdLevel.cpp
    processClass/TrackSimplifier.cpp processClass/XtfEncoder.cpp processClass/XtfDecoder.cpp
    processClass/XtfLogging.cpp
    geo/TransverseMercator.cpp
    survey/BottomDetector.cpp)

# The core sources with their headers, as absolute paths under ROOT.
function(oq_core_files root out)
  set(files)
  foreach(src ${OQ_CORE_SOURCES})
    list(APPEND files "${root}/${src}")
    string(REGEX REPLACE "\\.cpp$" ".h" header "${src}")
    if(EXISTS "${root}/${header}")
      list(APPEND files "${root}/${header}")
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
