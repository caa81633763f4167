# Fails when an include points up the layers of src/: App -> Features -> Core
# -> Shared. A file may include its own layer and the layers below it, never
# one above. Run as:  cmake -DSOURCE_DIR=<dir holding App, Features, Core, Shared> -P check-includes.cmake
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "check-includes: pass -DSOURCE_DIR=<the src folder>")
endif()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(layers Shared Core Features App) # lowest first

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.hpp ${SOURCE_DIR}/*.cpp)

set(violations 0)
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" own_layer "${source}")
    list(FIND layers "${own_layer}" own_rank)
    if(own_rank LESS 0)
        continue() # a file outside the layers (a precompiled header)
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
        if(NOT included MATCHES "/")
            continue() # a file of the same folder
        endif()
        string(REGEX MATCH "^[^/]+" target_layer "${included}")
        list(FIND layers "${target_layer}" target_rank)
        if(target_rank GREATER own_rank)
            message(NOTICE "${source} includes ${included}: ${own_layer} may not include ${target_layer}")
            math(EXPR violations "${violations} + 1")
        endif()
    endforeach()
endforeach()

if(violations GREATER 0)
    message(FATAL_ERROR "check-includes: ${violations} include(s) point up (App -> Features -> Core -> Shared)")
endif()
list(LENGTH sources checked)
message(STATUS "check-includes: ${checked} files, every include points down")
