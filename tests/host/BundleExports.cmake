# cmake -DREADELF=<readelf> -DBUNDLE_BINARY=<the bundle's .so> -P BundleExports.cmake
#
# The bundle's dynamic symbol table must define the VST 3 module entry points and
# nothing else of ours or the framework's. A host's process can hold another copy of
# the framework (a host built on it, or another plug-in loaded globally): any symbol
# the bundle exports can be bound to that copy's, or the copy's to ours.

cmake_minimum_required(VERSION 3.22)

set(entry_points GetPluginFactory ModuleEntry ModuleExit)
# What the linker may put there of its own, whatever the sources say.
set(toolchain_symbols _init _fini _edata _end __bss_start)

foreach(variable READELF BUNDLE_BINARY)
    if(NOT ${variable})
        message(FATAL_ERROR "BundleExports.cmake needs -D${variable}=...")
    endif()
endforeach()

execute_process(COMMAND "${READELF}" --dyn-syms --wide "${BUNDLE_BINARY}"
    RESULT_VARIABLE result OUTPUT_VARIABLE table ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${READELF} could not read ${BUNDLE_BINARY}: ${errors}")
endif()

# "Num: Value Size Type Bind Vis Ndx Name": a defined symbol is one whose section
# index is not UND; its name may carry a version after "@".
string(REPLACE ";" "\\;" table "${table}")
string(REPLACE "\n" ";" lines "${table}")
set(functions "")
set(others "")
set(count 0)
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^ *[0-9]+: +[0-9a-fA-F]+ +[0-9]+ +([A-Z_]+) +([A-Z_]+) +[A-Z_]+ +([A-Z0-9_]+) +([^ @]+)")
        continue()
    endif()
    set(type "${CMAKE_MATCH_1}")
    set(bind "${CMAKE_MATCH_2}")
    set(section "${CMAKE_MATCH_3}")
    set(name "${CMAKE_MATCH_4}")
    if(section STREQUAL "UND" OR bind STREQUAL "LOCAL" OR name IN_LIST toolchain_symbols)
        continue()
    endif()
    math(EXPR count "${count} + 1")
    if(type STREQUAL "FUNC" OR type STREQUAL "IFUNC")
        list(APPEND functions "${name}")
    elseif(NOT name IN_LIST entry_points)
        list(APPEND others "${name}")
    endif()
endforeach()

list(SORT functions)
list(REMOVE_DUPLICATES functions)
set(extra_functions ${functions})
list(REMOVE_ITEM extra_functions ${entry_points})
set(missing ${entry_points})
if(functions)
    list(REMOVE_ITEM missing ${functions})
endif()

set(problems "")
if(missing)
    string(APPEND problems "entry points not exported: ${missing}\n")
endif()
foreach(kind IN ITEMS extra_functions others)
    list(LENGTH ${kind} n)
    if(n GREATER 0)
        list(SUBLIST ${kind} 0 20 shown)
        list(JOIN shown "\n    " shown)
        if(kind STREQUAL "extra_functions")
            set(what "functions besides the entry points")
        else()
            set(what "other symbols")
        endif()
        string(APPEND problems "${n} ${what}, among them:\n    ${shown}\n")
    endif()
endforeach()

if(problems)
    message(FATAL_ERROR "${BUNDLE_BINARY} defines ${count} dynamic symbols:\n${problems}")
endif()
message(STATUS "${BUNDLE_BINARY} exports ${entry_points} and nothing else")
