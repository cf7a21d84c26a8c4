# medianfilter_rebuild_library(<new> <original>)
#
# Compiles the sources of the static library <original> once more into the
# static library <new>, with everything the original compiles them with:
# its include directories, definitions and options, and the options and
# definitions of single source files (the instruction-set flags of the x86
# fast paths). Source file properties belong to the directory that set them,
# so they are read from the original's directory and put on the same files
# for the new library's directory. The caller links <new> and adds its own
# options on top, such as sanitizers or coverage.
function(medianfilter_rebuild_library new_target original_target)
    get_target_property(sources ${original_target} SOURCES)
    get_target_property(source_dir ${original_target} SOURCE_DIR)
    set(absolute_sources "")
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE absolute)
        list(APPEND absolute_sources ${absolute})
    endforeach()
    add_library(${new_target} STATIC ${absolute_sources})

    foreach(property IN ITEMS COMPILE_OPTIONS COMPILE_DEFINITIONS)
        foreach(source IN LISTS absolute_sources)
            get_source_file_property(value ${source} DIRECTORY ${source_dir} ${property})
            if(value)
                set_source_files_properties(${source} TARGET_DIRECTORY ${new_target} PROPERTIES ${property} "${value}")
            endif()
        endforeach()
    endforeach()

    foreach(property IN ITEMS INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS
                              COMPILE_OPTIONS COMPILE_FEATURES)
        get_target_property(value ${original_target} ${property})
        if(value)
            set_target_properties(${new_target} PROPERTIES ${property} "${value}")
        endif()
    endforeach()
endfunction()
