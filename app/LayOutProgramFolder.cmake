# Run after every link of the program: the online variant is the same program
# under the name "Netvex" (a hard link, since a symbolic link would report the
# target's name), and a first options file is laid out unless the user has one.
file(REMOVE "${APP_DIR}/Netvex")
file(CREATE_LINK "${PROGRAM}" "${APP_DIR}/Netvex" COPY_ON_ERROR)
# The database folder: the register creates only its "DATA" folder inside it.
# It holds health records: the owner's alone.
file(MAKE_DIRECTORY "${APP_DIR}/DB")
file(CHMOD "${APP_DIR}/DB" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(NOT EXISTS "${APP_DIR}/options.ini")
  file(COPY_FILE "${OPTIONS_TEMPLATE}" "${APP_DIR}/options.ini")
endif()
