# Checks that no folder of src/ includes a folder above it (docs/architecture.md, "Layers").
# Run as: cmake -DSOURCE_DIR=<repository> -P cmake/CheckLayers.cmake
# Every #include "folder/..." of every source file under src/ is compared with the ranks
# below: a file may include its own folder and folders of a lower rank, nothing else.
# Folders of one rank are peers and do not include each other. The window's page handlers
# (ui) sit below the window (app) and reach it through the host interfaces of ui/PageHosts.h.

set(_ranks
    platform 0
    log 1
    link 2
    jtag 3
    writers 4
    altera 5
    xilinx 5
    lattice 5
    jobs 6
    sim 7
    cli 8
    ui 8
    app 9)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()

function(_rank_of folder out)
    list(FIND _ranks ${folder} _at)
    if(_at EQUAL -1)
        set(${out} "" PARENT_SCOPE)
    else()
        math(EXPR _value_at "${_at} + 1")
        list(GET _ranks ${_value_at} _rank)
        set(${out} ${_rank} PARENT_SCOPE)
    endif()
endfunction()

file(GLOB _folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
set(_problems "")
foreach(_folder IN LISTS _folders)
    if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${_folder})
        continue()
    endif()
    _rank_of(${_folder} _own)
    if(_own STREQUAL "")
        string(APPEND _problems "  src/${_folder}: a folder the layer list does not know\n")
        continue()
    endif()
    file(GLOB _files ${SOURCE_DIR}/src/${_folder}/*.h ${SOURCE_DIR}/src/${_folder}/*.cpp
         ${SOURCE_DIR}/src/${_folder}/*.inc)
    foreach(_file IN LISTS _files)
        file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[A-Za-z0-9_]+/")
        foreach(_line IN LISTS _includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([A-Za-z0-9_]+)/.*" "\\1" _target
                                 "${_line}")
            if(_target STREQUAL _folder)
                continue()
            endif()
            _rank_of(${_target} _theirs)
            if(_theirs STREQUAL "" OR NOT _theirs LESS _own)
                file(RELATIVE_PATH _name ${SOURCE_DIR} ${_file})
                string(STRIP "${_line}" _line)
                string(APPEND _problems "  ${_name}: ${_line}\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(NOT _problems STREQUAL "")
    message(FATAL_ERROR "Includes of a folder above (or beside) the including one:\n${_problems}")
endif()
message(STATUS "Layers: every include of src/ points down")
