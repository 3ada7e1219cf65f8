# cmake -DSOURCE_DIR=<dir> -DFILES=<a;b;...> -DOUTPUT=<file.cpp> -P EmbedResources.cmake
#
# Writes one translation unit holding every file as a constant byte array plus the
# catalogue tables, in the order given. A resource name is the file name with
# dashes and at signs removed and the dot turned into an underscore.

set(body "")
set(names "")
set(files "")
set(entries "")
set(index 0)
foreach(f IN LISTS FILES)
    string(REPLACE "-" "" id "${f}")
    string(REPLACE "@" "" id "${id}")
    string(REPLACE "." "_" id "${id}")
    file(READ "${SOURCE_DIR}/${f}" hex HEX)
    file(SIZE "${SOURCE_DIR}/${f}" size)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Break the one long line every 32 bytes so compilers and editors stay happy.
    string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
    string(APPEND body "const unsigned char data${index}[] = {\n${bytes}0x00 };\n\n")
    string(APPEND names "    \"${id}\",\n")
    string(APPEND files "    \"${f}\",\n")
    string(APPEND entries "    { hashName (\"${id}\"), data${index}, ${size} },\n")
    math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from the files in resources/; do not edit.
#include \"EmbeddedResources.h\"

namespace vesperon::EmbeddedResources
{
namespace
{
${body}}

const char* const resourceNames[] = {
${names}};

const char* const fileNames[] = {
${files}};

const Entry entries[] = {
${entries}};

static_assert (${index} == resourceCount, \"the catalogue and its list of files differ\");
}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
