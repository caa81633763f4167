# sorvex_moc(<target> SOURCES <files relative to the current source folder>
#            JSON_FILES <variable>)
#
# Runs moc on every given header and source that declares a meta-object
# (Q_OBJECT, Q_GADGET, Q_NAMESPACE), each as a build step of its own, into
# <binary folder>/moc, which goes on the target's include path:
#   Folder/Name.h   -> moc_Name.cpp, compiled where Name.cpp includes it and
#                      as a source of its own otherwise;
#   Folder/Name.cpp -> Name.moc, which Name.cpp includes.
# Each step also writes moc's description of the classes (moc_Name.cpp.json);
# their paths are set in <variable> for the QML type registration.
#
# moc sees the target's include folders and definitions and the compiler's
# predefined macros, as automoc gives them, and a depfile names the headers
# each step read, so a change to any of them runs the step again.
function(sorvex_moc target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "JSON_FILES" "SOURCES")
    set(moc_dir ${CMAKE_CURRENT_BINARY_DIR}/moc)
    file(MAKE_DIRECTORY ${moc_dir})

    set(predefs ${moc_dir}/moc_predefs.h)
    add_custom_command(OUTPUT ${predefs}
        COMMAND ${CMAKE_CXX_COMPILER} -dM -E -c ${CMAKE_ROOT}/Modules/CMakeCXXCompilerABI.cpp -o ${predefs}
        COMMENT "moc's predefined macros"
        VERBATIM)

    set(includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
    set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
    set(parameters ${moc_dir}/moc_parameters)
    file(GENERATE OUTPUT ${parameters} CONTENT
        "$<$<BOOL:${definitions}>:-D$<JOIN:$<REMOVE_DUPLICATES:${definitions}>,\n-D>\n>$<$<BOOL:${includes}>:-I$<JOIN:$<REMOVE_DUPLICATES:${includes}>,\n-I>\n>--include\n${predefs}\n--output-json\n--output-dep-file\n")

    # What the sources include: a moc file no source includes is compiled alone.
    set(included "")
    foreach(source IN LISTS arg_SOURCES)
        if(source MATCHES "\\.cpp$")
            file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${source} lines REGEX "^#include \"(moc_[^\"]+\\.cpp|[^\"]+\\.moc)\"")
            foreach(line IN LISTS lines)
                string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" name "${line}")
                list(APPEND included ${name})
            endforeach()
        endif()
    endforeach()

    set(json_files "")
    set(outputs "")
    set(alone "")
    foreach(source IN LISTS arg_SOURCES)
        set(path ${CMAKE_CURRENT_SOURCE_DIR}/${source})
        file(STRINGS ${path} declarations REGEX "^[ \t]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_NAMESPACE_EXPORT)([^A-Za-z0-9_]|$)")
        if(NOT declarations)
            continue()
        endif()
        get_filename_component(name ${source} NAME_WE)
        if(source MATCHES "\\.h$")
            set(output_name moc_${name}.cpp)
        else()
            set(output_name ${name}.moc)
        endif()
        set(output ${moc_dir}/${output_name})
        if(output IN_LIST outputs)
            message(FATAL_ERROR "sorvex_moc: two files make ${output_name}; rename one")
        endif()
        add_custom_command(OUTPUT ${output} ${output}.json
            COMMAND Qt6::moc @${parameters} -o ${output} ${path}
            DEPENDS ${path} ${predefs} ${parameters} Qt6::moc
            DEPFILE ${output}.d
            COMMENT "moc ${source}"
            VERBATIM)
        list(APPEND outputs ${output})
        list(APPEND json_files ${output}.json)
        if(NOT output_name IN_LIST included)
            list(APPEND alone ${output})
        endif()
    endforeach()

    # As sources of the target, the steps run before its compiles; only the
    # files no source includes are compiled themselves.
    target_sources(${target} PRIVATE ${outputs})
    set(included_outputs ${outputs})
    if(alone)
        list(REMOVE_ITEM included_outputs ${alone})
    endif()
    set_source_files_properties(${included_outputs} PROPERTIES HEADER_FILE_ONLY ON)
    set_source_files_properties(${outputs} PROPERTIES SKIP_AUTOGEN ON)
    target_include_directories(${target} PRIVATE ${moc_dir})
    set(${arg_JSON_FILES} ${json_files} PARENT_SCOPE)
endfunction()
