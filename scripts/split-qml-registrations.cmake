# Splits the QML type registration that Qt generates (one function that
# registers every type of the module) into PARTS files, each registering a
# run of the types in the original order, and a main file that calls the runs
# in turn. One file instantiating the registration of every type is the
# slowest compile of the build by far; the parts compile side by side.
#
#   cmake -DINPUT=<generated .cpp> -DOUTPUT_DIR=<folder> -DPARTS=<n> -P split-qml-registrations.cmake
#
# Writes OUTPUT_DIR/qmltyperegistrations_main.cpp and
# OUTPUT_DIR/qmltyperegistrations_part<i>.cpp for i in 0..PARTS-1, each only
# when its text changed.

cmake_minimum_required(VERSION 3.25)

foreach(required INPUT OUTPUT_DIR PARTS)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "split-qml-registrations: ${required} is not set")
    endif()
endforeach()

file(READ "${INPUT}" text)
# CMake lists split at semicolons, and the generated code is full of them.
string(REPLACE ";" "@SEMICOLON@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(prologue "")
set(epilogue "")
set(statements "")
set(statement "")
set(state in_prologue)
set(function_line "")
foreach(line IN LISTS lines)
    if(state STREQUAL "in_prologue")
        if(line MATCHES "^Q_QMLTYPE_EXPORT void (qml_register_types_[A-Za-z0-9_]+)\\(\\)$")
            set(function_name "${CMAKE_MATCH_1}")
            set(function_line "${line}")
            set(state in_open)
        else()
            string(APPEND prologue "${line}\n")
        endif()
    elseif(state STREQUAL "in_open")
        if(NOT line STREQUAL "{")
            message(FATAL_ERROR "split-qml-registrations: unexpected line after the function's name: ${line}")
        endif()
        set(state in_body)
    elseif(state STREQUAL "in_body")
        if(line STREQUAL "}")
            set(state in_epilogue)
        elseif(line STREQUAL "    {")
            set(statement "${line}\n")
            set(state in_block)
        else()
            # A statement of one line; kept as one list element.
            string(REPLACE "@SEMICOLON@" "@SEMI@" line "${line}")
            list(APPEND statements "${line}")
        endif()
    elseif(state STREQUAL "in_block")
        string(APPEND statement "${line}\n")
        if(line STREQUAL "    }")
            string(REPLACE "\n" "@NEWLINE@" statement "${statement}")
            string(REPLACE "@SEMICOLON@" "@SEMI@" statement "${statement}")
            list(APPEND statements "${statement}")
            set(state in_body)
        endif()
    else()
        string(APPEND epilogue "${line}\n")
    endif()
endforeach()
if(NOT state STREQUAL "in_epilogue")
    message(FATAL_ERROR "split-qml-registrations: ${INPUT} does not have the expected shape")
endif()

function(restore out_var value)
    string(REPLACE "@SEMICOLON@" ";" value "${value}")
    string(REPLACE "@SEMI@" ";" value "${value}")
    string(REPLACE "@NEWLINE@" "\n" value "${value}")
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

function(write_if_changed path content)
    if(EXISTS "${path}")
        file(READ "${path}" old)
        if(old STREQUAL content)
            return()
        endif()
    endif()
    file(WRITE "${path}" "${content}")
endfunction()

restore(prologue "${prologue}")
restore(epilogue "${epilogue}")
list(LENGTH statements count)
math(EXPR per_part "(${count} + ${PARTS} - 1) / ${PARTS}")
math(EXPR last_part "${PARTS} - 1")

set(declarations "")
set(calls "")
foreach(part RANGE ${last_part})
    math(EXPR first "${part} * ${per_part}")
    set(body "")
    if(first LESS count)
        list(SUBLIST statements ${first} ${per_part} run)
        foreach(statement IN LISTS run)
            restore(statement "${statement}")
            if(NOT statement MATCHES "\n$")
                string(APPEND statement "\n")
            endif()
            string(APPEND body "${statement}")
        endforeach()
    endif()
    write_if_changed("${OUTPUT_DIR}/qmltyperegistrations_part${part}.cpp"
        "${prologue}void ${function_name}_part${part}()\n{\n${body}}\n")
    string(APPEND declarations "void ${function_name}_part${part}();\n")
    string(APPEND calls "    ${function_name}_part${part}();\n")
endforeach()

write_if_changed("${OUTPUT_DIR}/qmltyperegistrations_main.cpp"
    "// Calls the runs of the split registration in their original order.\n#include <QtQml/qqml.h>\n#include <QtQml/qqmlmoduleregistration.h>\n\n#if !defined(QT_STATIC)\n#define Q_QMLTYPE_EXPORT Q_DECL_EXPORT\n#else\n#define Q_QMLTYPE_EXPORT\n#endif\n\n${declarations}\n${function_line}\n{\n${calls}}\n\n${epilogue}")
