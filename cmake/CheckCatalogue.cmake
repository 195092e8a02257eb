# Checks a window catalogue (cmake -P): every text the sources mark for translation has a
# translation in PO (msgcmp: an untranslated or fuzzy entry counts as missing), and PO
# passes msgfmt --check.
#   -DXGETTEXT= -DMSGCMP= -DMSGFMT= -DPO=<file.po> -DPOT=<scratch .pot> "-DSOURCES=a;b"
#   "-DOPTIONS=<xgettext options>"
set(_existing)
foreach(source IN LISTS SOURCES)
    if(EXISTS ${source})
        list(APPEND _existing ${source})
    endif()
endforeach()
execute_process(COMMAND ${XGETTEXT} ${OPTIONS} -o ${POT} ${_existing}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "xgettext failed: ${errors}")
endif()
execute_process(COMMAND ${MSGCMP} ${PO} ${POT} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PO} lacks translations of texts the window shows:\n${errors}")
endif()
execute_process(COMMAND ${MSGFMT} --check --statistics -o /dev/null ${PO}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "msgfmt --check ${PO}: ${errors}")
endif()
if(errors MATCHES "untranslated|fuzzy")
    message(FATAL_ERROR "${PO}: ${errors}")
endif()
message(STATUS "${PO}: ${errors}")
