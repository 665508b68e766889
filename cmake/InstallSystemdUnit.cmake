# Run at install time: writes the server's systemd unit to lib/systemd/system under the prefix
# (/usr/lib/systemd/system in the package), with the program and the data folder it names moved
# from /usr to the prefix; installed only, never enabled.
#   UNIT_IN=the unit as shipped (for /usr)  BINDIR, DATADIR=folders under the prefix
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
file(READ "${UNIT_IN}" unit)
string(REPLACE "/usr/bin/" "${prefix}/${BINDIR}/" unit "${unit}")
string(REPLACE "/usr/share/ventrask" "${prefix}/${DATADIR}/ventrask" unit "${unit}")
get_filename_component(name "${UNIT_IN}" NAME)
set(dir "$ENV{DESTDIR}${prefix}/lib/systemd/system")
message(STATUS "Installing: ${dir}/${name}")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/${name}" "${unit}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dir}/${name}")
