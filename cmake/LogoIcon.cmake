# Draws the program's icon as SVG from the logo's pixel art in src/app/Logo.cpp (the rows
# of '.' and '#'), one square per black pixel on a white rounded card.
#   cmake -DLOGO_SOURCE=<Logo.cpp> -DOUTPUT=<fennick.svg> -P LogoIcon.cmake
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${LOGO_SOURCE}" _lines REGEX "^ *\"[.#]+\",$")
list(LENGTH _lines _height)
if(_height EQUAL 0)
    message(FATAL_ERROR "no logo rows found in ${LOGO_SOURCE}")
endif()
list(GET _lines 0 _first)
string(REGEX REPLACE "^ *\"([.#]+)\",$" "\\1" _first "${_first}")
string(LENGTH "${_first}" _width)
# A square card with the picture centred on it.
math(EXPR _side "${_width} + 8")
math(EXPR _left "4")
math(EXPR _top "(${_side} - ${_height}) / 2")

set(_rects "")
set(_y 0)
foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^ *\"([.#]+)\",$" "\\1" _row "${_line}")
    # One rectangle per run of black pixels keeps the file small.
    string(LENGTH "${_row}" _n)
    set(_x 0)
    while(_x LESS _n)
        string(SUBSTRING "${_row}" ${_x} 1 _c)
        if(_c STREQUAL "#")
            set(_start ${_x})
            while(_x LESS _n)
                string(SUBSTRING "${_row}" ${_x} 1 _c)
                if(NOT _c STREQUAL "#")
                    break()
                endif()
                math(EXPR _x "${_x} + 1")
            endwhile()
            math(EXPR _run "${_x} - ${_start}")
            math(EXPR _px "${_left} + ${_start}")
            math(EXPR _py "${_top} + ${_y}")
            string(APPEND _rects "  <rect x=\"${_px}\" y=\"${_py}\" width=\"${_run}\" height=\"1\"/>\n")
        else()
            math(EXPR _x "${_x} + 1")
        endif()
    endwhile()
    math(EXPR _y "${_y} + 1")
endforeach()

file(WRITE "${OUTPUT}" "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 ${_side} ${_side}\" shape-rendering=\"crispEdges\">
  <rect x=\"0\" y=\"0\" width=\"${_side}\" height=\"${_side}\" rx=\"8\" fill=\"#ffffff\"/>
  <g fill=\"#000000\">
${_rects}  </g>
</svg>
")
