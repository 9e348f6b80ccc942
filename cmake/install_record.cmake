# Where the record of the installs under one prefix is kept: a folder of the
# build folder BUILD_DIR named after the prefix (DESTDIR included), so that
# installs under two prefixes keep two records and each uninstall takes its
# own. Sets install_record.
function(devazu_install_record build_dir prefix)
  string(SHA1 key "${prefix}")
  set(install_record "${build_dir}/installs/${key}" PARENT_SCOPE)
endfunction()
