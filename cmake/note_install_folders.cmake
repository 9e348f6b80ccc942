# Run first by the install: notes in the record of this prefix the folders
# that the install is about to create (those of DEVAZU_INSTALL_DIRS under the
# prefix that are not there yet, the prefix itself included), deepest first,
# so that the uninstall removes them again and never a folder that was there.
include("${DEVAZU_SOURCE_DIR}/cmake/install_record.cmake")
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
devazu_install_record("${DEVAZU_BUILD_DIR}" "${prefix}")
set(folder_list "${install_record}/folders.txt")
set(created "")
foreach(dir IN LISTS DEVAZU_INSTALL_DIRS)
  set(path "${prefix}/${dir}")
  while(NOT EXISTS "${path}" AND NOT path STREQUAL prefix)
    list(APPEND created "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
if(NOT EXISTS "${prefix}")
  list(APPEND created "${prefix}")
endif()
# A second install over the first keeps what the first created.
if(EXISTS "${folder_list}")
  file(STRINGS "${folder_list}" earlier)
  list(APPEND created ${earlier})
endif()
list(REMOVE_DUPLICATES created)
# Deepest first: a longer path never lies above a shorter one.
list(SORT created ORDER DESCENDING)
set(text "")
foreach(path IN LISTS created)
  string(APPEND text "${path}\n")
endforeach()
file(WRITE "${folder_list}" "${text}")
file(WRITE "${install_record}/prefix.txt" "${prefix}\n")
