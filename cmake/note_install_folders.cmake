# Run first by the install: notes in DEVAZU_FOLDER_LIST the folders that the
# install is about to create (those of DEVAZU_INSTALL_DIRS under the prefix
# that are not there yet, the prefix itself included), deepest first, so
# that the uninstall removes them again and never a folder that was there.
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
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
if(EXISTS "${DEVAZU_FOLDER_LIST}")
  file(STRINGS "${DEVAZU_FOLDER_LIST}" earlier)
  list(APPEND created ${earlier})
endif()
list(REMOVE_DUPLICATES created)
# Deepest first: a longer path never lies above a shorter one.
list(SORT created ORDER DESCENDING)
set(text "")
foreach(path IN LISTS created)
  string(APPEND text "${path}\n")
endforeach()
file(WRITE "${DEVAZU_FOLDER_LIST}" "${text}")
