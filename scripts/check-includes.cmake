# Fails when the code of src/ crosses a boundary of its rooms:
# - an include points up the layers: App -> Features -> Core -> Shared. A file
#   may include its own layer and the layers below it, never one above;
# - an include without a folder names a file that is not in the including
#   file's own folder but lives elsewhere under src/ (it builds only while every
#   folder is on the include path, and hides which room it reaches into);
# - a file of one feature (Features/A) includes a file of another (Features/B);
# - a QML file of one feature uses a type defined by another feature: a QML
#   file of Features/B, or a C++ class of Features/B registered with QML.
#   What features share lives in Core (QML parts in Core/Design); a page of
#   another feature opens by its route (Core/State/PageRoutes).
# The two lists below name the crossings allowed, each with its reason.
# Run as:  cmake -DSOURCE_DIR=<dir holding App, Features, Core, Shared> -P check-includes.cmake
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "check-includes: pass -DSOURCE_DIR=<the src folder>")
endif()

# Feature-to-feature includes allowed: "<including file> <included file>".
set(allowed_feature_includes
    # The image page hosts the stage and drives its model; the stage is a
    # room of its own because the stage harness and the video page show it too.
    "Features/Create/CreatePageController.h Features/Stage/StageModel.h"
    "Features/Create/CreateStageSelection.cpp Features/Stage/StageModel.h"
    "Features/Create/CreateStageSelection.cpp Features/Stage/StageFrame.h"
    # The video page is the image page's sibling under the create hub: it
    # shows the same submit feedback (errors, the credits alert, the charge
    # notice), polishes prompts with the same service and sheet, takes
    # reference pictures through the same intake and keeps the same prompt
    # length rule.
    "Features/Video/VideoSubmitFlow.h Features/Create/CreateSubmitFeedback.h"
    "Features/Video/VideoSubmitFlow.cpp Features/Create/PromptOptimize.h"
    "Features/Video/VideoPageRules.cpp Features/Create/CreateConsole.h"
    "Features/Video/VideoFrameIntake.h Features/Create/ReferenceIntake.h"
    "Features/Video/VideoDetailController.cpp Features/Create/ReferenceIntake.h"
)

# Uses of another feature's QML types allowed: "<QML file> <type>".
set(allowed_feature_qml_uses
    # The image page and the video page are built on the stage (page-to-page
    # composition): its states, frame tiles, sample prompt card and captions.
    "Features/Create/CreatePage.qml StageHeroLayer"
    "Features/Create/CreateStageArea.qml StageKit"
    "Features/Create/CreateStageArea.qml ImageStage"
    "Features/Create/CreateStageArea.qml ImageFrameTile"
    "Features/Video/VideoStageView.qml InspireCard"
    "Features/Video/VideoStageView.qml StageKit"
    # The video page polishes prompts in the image page's sheet and shows the
    # same credits alert over its submit flow (see above).
    "Features/Video/VideoView.qml PromptOptimizeSheet"
    "Features/Video/VideoView.qml CreateCreditsAlert"
    # The chat's starters open the home page's prompt preview, the same sheet
    # over the same prompt library (Core/State), so both pages show one preview.
    "Features/Copilot/CopilotPageView.qml PromptPreviewSheet"
)

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(layers Shared Core Features App) # lowest first

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.hpp ${SOURCE_DIR}/*.cpp)
file(GLOB_RECURSE qml_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.qml)

# Every file name under src/, to tell a folderless include of another folder.
set(file_names)
foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME)
    list(APPEND file_names "${name}")
endforeach()

# The feature of a path below src/ ("" outside Features/).
function(feature_of path out)
    if(path MATCHES "^Features/([^/]+)/")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

set(violations 0)
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" own_layer "${source}")
    list(FIND layers "${own_layer}" own_rank)
    if(own_rank LESS 0)
        continue() # a file outside the layers (a precompiled header)
    endif()
    get_filename_component(own_dir "${source}" DIRECTORY)
    feature_of("${source}" own_feature)
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
        if(NOT included MATCHES "/")
            # A file of the same folder; anything else must name its folder.
            list(FIND file_names "${included}" known)
            if(NOT EXISTS "${SOURCE_DIR}/${own_dir}/${included}" AND known GREATER_EQUAL 0)
                message(NOTICE "${source} includes \"${included}\" without its folder: it is not in ${own_dir}/")
                math(EXPR violations "${violations} + 1")
            endif()
            continue()
        endif()
        string(REGEX MATCH "^[^/]+" target_layer "${included}")
        list(FIND layers "${target_layer}" target_rank)
        if(target_rank GREATER own_rank)
            message(NOTICE "${source} includes ${included}: ${own_layer} may not include ${target_layer}")
            math(EXPR violations "${violations} + 1")
            continue()
        endif()
        feature_of("${included}" target_feature)
        if(own_feature AND target_feature AND NOT own_feature STREQUAL target_feature)
            list(FIND allowed_feature_includes "${source} ${included}" allowed)
            if(allowed LESS 0)
                message(NOTICE "${source} includes ${included}: feature ${own_feature} may not include feature ${target_feature}")
                math(EXPR violations "${violations} + 1")
            endif()
        endif()
    endforeach()
endforeach()

# The QML types each feature defines: its QML files by name, and the C++
# classes (or namespaces) its headers register with QML.
set(qml_types)
foreach(qml IN LISTS qml_files)
    feature_of("${qml}" feature)
    if(feature)
        get_filename_component(type "${qml}" NAME_WE)
        set(owner_of_${type} "${feature}")
        list(APPEND qml_types "${type}")
    endif()
endforeach()
foreach(source IN LISTS sources)
    feature_of("${source}" feature)
    if(NOT feature OR NOT source MATCHES "\\.h$")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} lines
        REGEX "^(class|struct|namespace)[ \t]+[A-Za-z_]|QML_ELEMENT|QML_NAMED_ELEMENT|QML_SINGLETON")
    set(declared "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^(class|struct|namespace)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
            set(declared "${CMAKE_MATCH_2}")
        elseif(line MATCHES "QML_NAMED_ELEMENT\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)")
            set(owner_of_${CMAKE_MATCH_1} "${feature}")
        elseif(declared AND line MATCHES "QML_ELEMENT|QML_SINGLETON")
            set(owner_of_${declared} "${feature}")
        endif()
    endforeach()
endforeach()

foreach(qml IN LISTS qml_files)
    feature_of("${qml}" own_feature)
    if(NOT own_feature)
        continue()
    endif()
    file(READ ${SOURCE_DIR}/${qml} text)
    # Strings and comments name no type.
    string(REGEX REPLACE "\"[^\"\n]*\"" "\"\"" text "${text}")
    string(REGEX REPLACE "'[^'\n]*'" "''" text "${text}")
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
    # Where a type is named: `Type {`, `Type.member`, `: Type`, `as Type`,
    # `property Type name`.
    set(identifier "[A-Za-z_][A-Za-z0-9_]*")
    string(REGEX MATCHALL "${identifier}[ \t]*{" objects "${text}")
    string(REGEX MATCHALL "${identifier}\\." members "${text}")
    string(REGEX MATCHALL ":[ \t]*${identifier}" annotations "${text}")
    string(REGEX MATCHALL "[ \t]as[ \t]+${identifier}" casts "${text}")
    string(REGEX MATCHALL "property[ \t]+${identifier}" properties "${text}")
    set(used)
    foreach(use IN LISTS objects members annotations casts properties)
        string(REGEX REPLACE "^(:|[ \t]as|property)?[ \t]*(${identifier}).*" "\\2" type "${use}")
        if(DEFINED owner_of_${type})
            list(APPEND used "${type}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES used)
    foreach(type IN LISTS used)
        set(target_feature "${owner_of_${type}}")
        if(target_feature STREQUAL own_feature)
            continue()
        endif()
        list(FIND allowed_feature_qml_uses "${qml} ${type}" allowed)
        if(allowed LESS 0)
            message(NOTICE "${qml} uses ${type} of feature ${target_feature}: feature ${own_feature} may not use it")
            math(EXPR violations "${violations} + 1")
        endif()
    endforeach()
endforeach()

if(violations GREATER 0)
    message(FATAL_ERROR "check-includes: ${violations} include(s) or use(s) cross a boundary of the rooms")
endif()
list(LENGTH sources checked)
list(LENGTH qml_files checked_qml)
message(STATUS "check-includes: ${checked} files and ${checked_qml} QML files, every include points down and stays in its feature")
