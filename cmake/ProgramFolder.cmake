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

# A build tree is a portable station: its bin folder holds a parameter file (made empty,
# that is all defaults, and never replaced once there), so the station keeps its files
# beside the executables instead of in the user's data folder as an installed one does.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/default.cfg
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/bin/default.cfg)
list(APPEND program_folder_outputs ${CMAKE_BINARY_DIR}/bin/default.cfg)

add_custom_target(program_folder ALL DEPENDS ${program_folder_outputs})
