# Writes a C++ source that holds files as byte arrays, so the program carries its
# pictures and nothing can go missing after an install.
#   cmake -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DINPUTS=<a;b;...> -P EmbedFiles.cmake
# Each input becomes an entry of `embeddedFiles()` under its file name.
cmake_minimum_required(VERSION 3.25)

set(_body "")
set(_table "")
set(_index 0)
foreach(_input IN LISTS INPUTS)
    get_filename_component(_name "${_input}" NAME)
    file(READ "${_input}" _hex HEX)
    string(LENGTH "${_hex}" _digits)
    math(EXPR _size "${_digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
    # Sixteen bytes a line keeps the generated file readable in a debugger.
    string(REGEX REPLACE "((0x..,){16})" "\\1\n    " _bytes "${_bytes}")
    string(APPEND _body "constexpr unsigned char kFile${_index}[${_size}] = {\n    ${_bytes}\n};\n\n")
    string(APPEND _table "        {\"${_name}\", kFile${_index}, ${_size}},\n")
    math(EXPR _index "${_index} + 1")
endforeach()

set(_source "// Generated from the files named below at build time; do not edit.
#include <cstddef>
#include <span>

#include \"app/EmbeddedFiles.h\"

namespace ${NAMESPACE} {

namespace {

${_body}}  // namespace

std::span<const EmbeddedFile> embeddedFiles() {
    static const EmbeddedFile files[] = {
${_table}    };
    return files;
}

}  // namespace ${NAMESPACE}
")
file(WRITE "${OUTPUT}.tmp" "${_source}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
