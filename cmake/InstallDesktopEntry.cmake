# Run at install time: writes the desktop entry with the launcher's absolute path, so that it
# starts from a menu whose PATH lacks the prefix (TryExec would hide an entry it cannot find).
#   ENTRY_IN=the template  BINDIR, DATADIR=folders under the prefix
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(bin "${prefix}/${BINDIR}")
# Inside Exec's double quotes, ", `, $ and \ are escaped with \ (the second level of escaping
# the desktop entry format asks for, as the value is itself an escaped string).
string(REPLACE "\\" "\\\\\\\\" exec_bin "${bin}")
string(REPLACE "\"" "\\\\\"" exec_bin "${exec_bin}")
string(REPLACE "`" "\\\\`" exec_bin "${exec_bin}")
string(REPLACE "$" "\\\\$" exec_bin "${exec_bin}")
file(READ "${ENTRY_IN}" entry)
string(REPLACE "__EXEC_BINDIR__" "${exec_bin}" entry "${entry}")
string(REPLACE "__BINDIR__" "${bin}" entry "${entry}")
set(dir "$ENV{DESTDIR}${prefix}/${DATADIR}/applications")
message(STATUS "Installing: ${dir}/ventrask.desktop")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/ventrask.desktop" "${entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dir}/ventrask.desktop")
