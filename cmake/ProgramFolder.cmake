# Lays out a ready program folder next to the binaries: the shipped files of data/
# are copied into the build's bin folder, where the executables live.
file(GLOB_RECURSE data_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/data ${PROJECT_SOURCE_DIR}/data/*)
set(program_folder_outputs "")
foreach(f ${data_files})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/${f}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/data/${f} ${CMAKE_BINARY_DIR}/bin/${f}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/${f})
  list(APPEND program_folder_outputs ${CMAKE_BINARY_DIR}/bin/${f})
endforeach()
add_custom_target(program_folder ALL DEPENDS ${program_folder_outputs})
