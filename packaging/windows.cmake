# The Windows delivery (cpack in the Windows build folder): a zip and an NSIS installer
# holding the programs, README, LICENSE and the examples. The installer puts the window in
# the Start menu (with the README beside it) and has an uninstaller.

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION examples
        PATTERN "make_examples.py" EXCLUDE)

set(CPACK_PACKAGE_NAME Fennick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Fennick developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Load FPGAs and CPLDs and program their configuration flashes through a USB adapter")
set(CPACK_PACKAGE_FILE_NAME fennick-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Fennick)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_STRIP_FILES ON)

# A 64-bit installer (the default one is 32-bit) installing under "Program Files".
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "Fennick ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "Fennick ${PROJECT_VERSION}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
if(FENNICK_WITH_GUI)
    set(CPACK_PACKAGE_EXECUTABLES fennick Fennick)
endif()
set(CPACK_NSIS_MENU_LINKS README.md "Fennick README")
include(CPack)
