# The tests of the Windows build, run under wine (scripts/test-windows.sh):
#  - fennick_tests_portable: every test of the platform-independent code in one program,
#    built without optimisation (compiling and linking many programs statically costs more
#    than running them);
#  - fennick_tests_win32: the Win32 serial port and the Windows platform functions, against
#    a Linux pseudo-terminal that wine maps to a COM port.
# POSIX-only tests (pseudo-terminals, child processes, sysfs) are left out: *Posix*Test.cpp,
# the pty server and the command line's tests (the command line itself is tested end to end
# under wine).

# GoogleTest from the source Debian's googletest package installs, built with our compiler.
set(FENNICK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source folder")
if(NOT EXISTS ${FENNICK_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest source not found in ${FENNICK_GTEST_SOURCE} (Debian: googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${FENNICK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(_fast_build -O0 -g0)

file(GLOB _support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
list(FILTER _support EXCLUDE REGEX "/support/(ChildProcess|PtyAdapter)\\.cpp$")
add_library(fennick_testsupport STATIC ${_support})
target_include_directories(fennick_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(fennick_testsupport PUBLIC fennick_core fennick_sim gtest)
set(FENNICK_REALDATA_DIR "${CMAKE_SOURCE_DIR}/../shared/realdata" CACHE PATH
    "Folder of the real programming files used by the tests")
target_compile_definitions(fennick_testsupport PUBLIC
    FENNICK_REALDATA_DIR="${FENNICK_REALDATA_DIR}"
    FENNICK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    FENNICK_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_compile_options(fennick_testsupport PRIVATE ${_fast_build})

set(_portable)
foreach(dir platform log link jtag writers altera xilinx lattice jobs sim)
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND _portable ${_tests})
endforeach()
list(FILTER _portable EXCLUDE REGEX "/[^/]*Posix[^/]*\\.cpp$")
list(FILTER _portable EXCLUDE REGEX "/[^/]*Win32[^/]*\\.cpp$")
list(FILTER _portable EXCLUDE REGEX "/sim/PtyServerTest\\.cpp$")
# Tests of POSIX behaviour in files of their own: a case-sensitive file system with "/"
# paths (the programming-file locator), sysfs (the device list), /dev names and /dev/null
# (the port scan; Windows' names are tested in PortNamesWin32Test.cpp).
list(FILTER _portable EXCLUDE REGEX
     "/(altera/ProgrammingFileLocatorTest|platform/UsbSerialDevicesTest|jobs/PortCommandsTest)\\.cpp$")
add_executable(fennick_tests_portable ${_portable})
target_link_libraries(fennick_tests_portable PRIVATE fennick_testsupport gtest_main)
target_compile_options(fennick_tests_portable PRIVATE ${_fast_build})

file(GLOB _win32 CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/*Win32*.cpp)
if(_win32)
    add_executable(fennick_tests_win32 ${_win32})
    target_link_libraries(fennick_tests_win32 PRIVATE fennick_testsupport gtest_main)
    target_compile_options(fennick_tests_win32 PRIVATE ${_fast_build})
endif()
