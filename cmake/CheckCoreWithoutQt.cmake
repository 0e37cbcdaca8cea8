# cmake -DCXX=<compiler> -DROOT=<source root> -DSTAMP=<file> -P CheckCoreWithoutQt.cmake
# Lists the headers each core source reaches with OQ_CORE_WITHOUT_QT defined and no
# Qt include folder (missing headers are listed by name, -MG), and fails when one of
# them is a Qt header: the core must build where Qt is not at hand.
include(${CMAKE_CURRENT_LIST_DIR}/CoreSources.cmake)
set(bad "")
foreach(src ${OQ_CORE_SOURCES})
  execute_process(
      COMMAND ${CXX} -std=c++17 -M -MG -DOQ_CORE_WITHOUT_QT -I${ROOT} ${ROOT}/${src}
      RESULT_VARIABLE rc OUTPUT_VARIABLE deps ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "core check: cannot list the headers of ${src}: ${err}")
  endif()
  string(REPLACE "\\\n" " " deps "${deps}")
  string(REGEX MATCHALL "[^ \t\r\n]+" words "${deps}")
  foreach(word ${words})
    get_filename_component(name "${word}" NAME)
    if(name MATCHES "^Q[A-Za-z0-9]+$" OR word MATCHES "/Qt[A-Za-z]*/" OR word MATCHES "^Qt[A-Za-z]*/")
      string(APPEND bad "  ${src} reaches ${word}\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "The plain C++ core includes Qt headers outside the OQ_CORE_WITHOUT_QT guard:\n${bad}")
endif()
file(WRITE "${STAMP}" "core builds without Qt\n")
