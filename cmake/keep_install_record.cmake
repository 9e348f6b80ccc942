# Run after an install from the build folder BUILD_DIR under PREFIX (DESTDIR
# included): keeps the list of the files it installed with the record of
# that prefix, for `make uninstall PREFIX=...`.
include("${CMAKE_CURRENT_LIST_DIR}/install_record.cmake")
devazu_install_record("${BUILD_DIR}" "${PREFIX}")
file(COPY_FILE "${BUILD_DIR}/install_manifest.txt" "${install_record}/manifest.txt")
